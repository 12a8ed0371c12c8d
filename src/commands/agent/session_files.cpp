/*
 * Writes a session's files by walking down from an opened root folder, one folder descriptor at a
 * time, so that each name is resolved against the folder just opened and not against a whole path.
 * write_below and create_folders_below are the two ways in; the use stamp and the skills layout go
 * through them. The root itself must exist already, which create_private_folders can see to by
 * plain paths. Failures travel up as text, and write_below adds the full path to the reason.
 */
#include "commands/agent/session_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>

#include <fmt/format.h>

#include "base/text/utf8.h"
#include "commands/agent/agent_log.h"
#include "commands/agent/path_text.h"
#include "base/text/ascii.h"
#include "platform/processes/unique_fd.h"
#include "store/common/path_segment.h"
#include "store/common/skill_path.h"

namespace commands::agent {

namespace fs = std::filesystem;

namespace {

// Escapes for a double-quoted value in the front matter: a"b becomes a\"b, and a newline becomes a
// space so that the value stays on one line.
std::string escaped_description(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

namespace {

constexpr std::string_view kLinkRefused = "refusing to follow a symbolic link";

// The reason an open below the root failed: a link in the way is named as such (O_NOFOLLOW
// answers ELOOP for a link, and a link where a folder should be is ENOTDIR with O_DIRECTORY).
std::string open_failure(int error, int at, const char* name) {
  struct stat info {};
  // `error` is the caller's copy of errno, so the fstatat here can't change the reason reported
  // below.
  if (error == ELOOP || (error == ENOTDIR && ::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))) {
    return std::string(kLinkRefused);
  }
  return std::strerror(error);
}

base::Result<platform::UniqueFd, std::string> open_root(const fs::path& root) {
  platform::UniqueFd fd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd.valid()) return base::Err(open_failure(errno, AT_FDCWD, root.c_str()));
  return fd;
}

// Opens (and when missing creates, 0700) each folder of `folders` below `at`, never
// through a link.
base::Result<platform::UniqueFd, std::string> open_folders(platform::UniqueFd at, const fs::path& folders) {
  // For "a/b", `a` is made and opened below the root, then `b` below `a`. With no parts the root's
  // own descriptor comes back, which is how a plain file name lands directly in the root.
  for (const auto& part : folders) {
    const std::string name = part.string();
    // A trailing slash yields an empty last part: "a/" iterates as "a" and "".
    if (name.empty() || name == ".") continue;
    if (name == "..") return base::Err(std::string("invalid path segment: .."));
    // EEXIST says only that the name is taken; the openat below decides whether it is a real
    // folder.
    if (::mkdirat(at.get(), name.c_str(), 0700) != 0 && errno != EEXIST) return base::Err(std::string(std::strerror(errno)));
    platform::UniqueFd next(::openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) return base::Err(open_failure(errno, at.get(), name.c_str()));
    at = std::move(next);
  }
  return at;
}

base::Result<void, std::string> write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  // write may take fewer bytes than asked: if 4 of 10 go out, the next call starts at offset 4
  // with 6 left.
  while (done < bytes.size()) {
    auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return base::Err(std::string(std::strerror(errno)));
    done += static_cast<std::size_t>(n);
  }
  return base::Ok();
}

base::Result<void, std::string> write_file_below(const fs::path& root, const fs::path& relative, std::string_view bytes) {
  TRY_ASSIGN(auto top, open_root(root));
  TRY_ASSIGN(auto folder, open_folders(std::move(top), relative.parent_path()));
  const std::string name = relative.filename().string();
  platform::UniqueFd fd(::openat(folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) return base::Err(open_failure(errno, folder.get(), name.c_str()));
  TRY_VOID(write_all(fd.get(), bytes));
  // Closed by hand because a write error may surface only at close; release() keeps the destructor
  // from closing the descriptor again.
  if (::close(fd.release()) != 0) return base::Err(std::string(std::strerror(errno)));
  return base::Ok();
}

}  // namespace

base::Result<void, std::string> write_below(const fs::path& root, const fs::path& relative, std::string_view bytes) {
  auto written = write_file_below(root, relative, bytes);
  if (!written.ok()) return base::Err(fmt::format("could not write {}: {}", path_text(root / relative), written.error()));
  return base::Ok();
}

base::Result<void, std::string> create_folders_below(const fs::path& root, const fs::path& relative) {
  TRY_ASSIGN(auto top, open_root(root));
  TRY_VOID(open_folders(std::move(top), relative));
  return base::Ok();
}

base::Result<void, std::string> write_session_file(const fs::path& path, std::string_view bytes) {
  // `path` must name an existing folder: a bare file name has an empty parent, which can't be
  // opened.
  return write_below(path.parent_path(), path.filename(), bytes);
}

std::error_code create_private_folders(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return {};
  // Ends the recursion at "/", which is its own parent, and at the first part of a relative path,
  // whose parent is empty.
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    if (auto parent = create_private_folders(folder.parent_path())) return parent;
  }
  // Another process may have made the folder since the check above, so EEXIST is no failure.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
  return {};
}

base::Result<void, std::string> write_last_used(const fs::path& session_folder) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  auto stamp = seconds.count() < 0 ? 0 : seconds.count();
  return write_session_file(session_folder / "last-used", std::to_string(stamp));
}

std::string skill_markdown(const SkillFile& skill) {
  return fmt::format("---\nname: {}\ndescription: \"{}\"\n---\n\n{}\n", skill.name, escaped_description(skill.description),
                     skill.body);
}

base::Result<std::optional<fs::path>, std::string> lay_out_skills(const fs::path& session_folder,
                                                                 const std::vector<SkillFile>& skills) {
  auto root = session_folder / kSkillsRootName;
  std::error_code ignored;
  // Runs before the empty check, so skills from an earlier start go even when the new list is
  // empty.
  fs::remove_all(root, ignored);  // a link there goes itself, never what it points at
  if (skills.empty()) return std::optional<fs::path>();
  // Kept relative to the session folder, so that the helpers check each part below it for links.
  const fs::path skills_dir = fs::path(kSkillsRootName) / "skills";
  if (auto made = create_folders_below(session_folder, skills_dir); !made.ok()) {
    return base::Err(fmt::format("could not create skills directory: {}", made.error()));
  }
  TRY_VOID(write_below(session_folder, fs::path(kSkillsRootName) / "plugin.json", kPluginJson));
  for (const auto& skill : skills) {
    // A bad skill name fails the whole layout, while a bad asset path below is only skipped.
    if (!store::check_path_segment(skill.name).ok()) {
      return base::Err(fmt::format("invalid path segment: {}", skill.name));
    }
    const fs::path folder = skills_dir / skill.name;
    if (auto made = create_folders_below(session_folder, folder); !made.ok()) {
      return base::Err(fmt::format("could not create skill directory: {}", made.error()));
    }
    TRY_VOID(write_below(session_folder, folder / "SKILL.md", skill_markdown(skill)));
    // Seeded with the generated file's name, so no asset can replace SKILL.md. Names are compared
    // in lower case: after "Docs/a.txt", "docs/A.txt" counts as a repeat and the first one stays.
    std::set<std::string> used{"skill.md"};
    for (const auto& asset : skill.files) {
      auto lowered = base::text::ascii_lower(asset.path);
      if (used.contains(lowered) || !store::is_safe_skill_path(asset.path)) {
        agent_log().warn("[agent] skipping unsafe skill file skill={} path={}", skill.name, asset.path);
        continue;
      }
      used.insert(std::move(lowered));
      const fs::path target = folder / asset.path;
      if (auto made = create_folders_below(session_folder, target.parent_path()); !made.ok()) {
        return base::Err(fmt::format("could not create skill directory: {}", made.error()));
      }
      TRY_VOID(write_below(session_folder, target, asset.content));
    }
  }
  return std::optional<fs::path>(root);
}

}  // namespace commands::agent
