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
#include "store/common/path_segment.h"
#include "store/common/skill_path.h"

namespace commands::agent {

namespace fs = std::filesystem;

namespace {

std::string path_text(const fs::path& path) { return base::text::lossy_utf8(path.string()); }

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  for (auto& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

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

base::Result<void, std::string> write_session_file(const fs::path& path, std::string_view bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return base::Err(fmt::format("could not write {}: {}", path_text(path), std::strerror(errno)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      auto failure = fmt::format("could not write {}: {}", path_text(path), std::strerror(errno));
      ::close(fd);
      return base::Err(failure);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return base::Err(fmt::format("could not write {}: {}", path_text(path), std::strerror(errno)));
  return base::Ok();
}

std::error_code create_private_folders(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error)) return {};
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    if (auto parent = create_private_folders(folder.parent_path())) return parent;
  }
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
  fs::remove_all(root, ignored);
  if (skills.empty()) return std::optional<fs::path>();
  auto skills_dir = root / "skills";
  if (auto error = create_private_folders(skills_dir)) {
    return base::Err(fmt::format("could not create skills directory: {}", error.message()));
  }
  TRY_VOID(write_session_file(root / "plugin.json", kPluginJson));
  for (const auto& skill : skills) {
    if (!store::check_path_segment(skill.name).ok()) {
      return base::Err(fmt::format("invalid path segment: {}", skill.name));
    }
    auto folder = skills_dir / skill.name;
    if (auto error = create_private_folders(folder)) {
      return base::Err(fmt::format("could not create skill directory: {}", error.message()));
    }
    TRY_VOID(write_session_file(folder / "SKILL.md", skill_markdown(skill)));
    std::set<std::string> used{"skill.md"};
    for (const auto& asset : skill.files) {
      auto lowered = ascii_lower(asset.path);
      if (used.contains(lowered) || !store::is_safe_skill_path(asset.path)) {
        agent_log().warn("[agent] skipping unsafe skill file skill={} path={}", skill.name, asset.path);
        continue;
      }
      used.insert(std::move(lowered));
      auto target = folder / asset.path;
      if (auto error = create_private_folders(target.parent_path())) {
        return base::Err(fmt::format("could not create skill directory: {}", error.message()));
      }
      TRY_VOID(write_session_file(target, asset.content));
    }
  }
  return std::optional<fs::path>(root);
}

}  // namespace commands::agent
