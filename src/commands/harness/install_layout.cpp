/*
 * Ties each kind to its registry package, its folder under the harness root and its executable,
 * and decides whether the copy on disk is the pinned build. The ".version" record beside the copy
 * is consulted first, since it costs one small read. Without a usable record the binary itself is
 * asked for its version, and a match is recorded so that later checks need no process. The pinned
 * triples below feed both the registry versions and the comparison with a reported version.
 */
#include "commands/harness/install_layout.h"

#include <charconv>
#include <limits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/text/unicode_space.h"
#include "base/text/utf8.h"
#include "commands/harness/harness_log.h"
#include "commands/harness/private_files.h"
#include "commands/harness/version_probe.h"

namespace commands::harness {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPlatform = "linux-x64";
constexpr std::string_view kCodexTarget = "x86_64-unknown-linux-musl";
// Only the last number goes into the registry version (321 gives "0.3.321"), while a version
// reported by the binary is compared with all three.
constexpr VersionTriple kClaudePinned{2, 1, 321};
constexpr VersionTriple kCodexPinned{0, 159, 2};

// std::from_chars accepts no plus sign, so one is taken off first, and the digit scan then refuses
// a second sign, a minus or a space. "+7" gives 7; "", "+" and "++7" give nothing, and so does a
// number too large for T, through ec.
template <typename T>
std::optional<T> parse_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

HarnessPackage harness_package(HarnessKind kind) {
  if (kind == HarnessKind::Claude) {
    return HarnessPackage{fmt::format("@anthropic-ai%2Fclaude-agent-sdk-{}", kPlatform),
                          fmt::format("0.3.{}", kClaudePinned[2]), fs::path("claude"), std::nullopt};
  }
  // The binary must lie inside the folder that is installed, so both paths are built from this
  // one.
  fs::path platform_dir = fs::path("vendor") / kCodexTarget;
  return HarnessPackage{"@openai%2Fcodex", fmt::format("{}.{}.{}-{}", kCodexPinned[0], kCodexPinned[1], kCodexPinned[2], kPlatform),
                        platform_dir / "bin" / "codex", platform_dir};
}

VersionTriple pinned_triple(HarnessKind kind) { return kind == HarnessKind::Claude ? kClaudePinned : kCodexPinned; }

// The program's own version, which differs from the registry's: 2.1.321 against 0.3.321 for
// Claude, and 0.159.2 against 0.159.2-linux-x64 for Codex.
std::string pinned_version(HarnessKind kind) {
  auto v = pinned_triple(kind);
  return fmt::format("{}.{}.{}", v[0], v[1], v[2]);
}

fs::path kind_folder(const fs::path& root, HarnessKind kind) { return root / kind_name(kind); }

std::optional<fs::path> managed_binary(const fs::path& root, HarnessKind kind) {
  auto binary = kind_folder(root, kind) / harness_package(kind).binary;
  // symlink_status does not follow a final link, so a dangling link still counts as present here,
  // whereas check_install follows it and finds nothing.
  std::error_code ec;
  (void)fs::symlink_status(binary, ec);
  if (ec) return std::nullopt;
  return binary;
}

// The path comes back even when the folder could not be made, so a caller can't take it as proof
// that the folder exists.
fs::path ensure_cwd(const fs::path& root) {
  auto cwd = root / "cwd";
  if (auto created = create_private_dirs(cwd); !created.ok()) {
    harness_log().warn("[harness] could not create {} err={}", cwd.string(), created.error());
  }
  return cwd;
}

// In "codex-cli 0.159.2" the first word has no dots and is passed over, and the second gives {0,
// 159, 2}. A word such as "0.159.2-linux-x64" does not count, because its third piece is not all
// digits.
std::optional<VersionTriple> parse_version(std::string_view text) {
  for (auto word : base::text::split_white_space(text)) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (pieces.size() < 3) {
      auto dot = word.find('.', start);
      if (dot == std::string_view::npos) {
        pieces.push_back(word.substr(start));
        break;
      }
      pieces.push_back(word.substr(start, dot - start));
      start = dot + 1;
    }
    if (pieces.size() < 3) continue;
    auto major = parse_unsigned<std::uint32_t>(pieces[0]);
    auto minor = parse_unsigned<std::uint32_t>(pieces[1]);
    auto patch = parse_unsigned<std::uint32_t>(pieces[2]);
    if (major && minor && patch) return VersionTriple{*major, *minor, *patch};
  }
  return std::nullopt;
}

// A record decides alone, even an empty one, which is refused; the reported version counts only
// when there is no record. With package version 0.3.321, the record "0.3.321 1000" fits a binary
// of 1000 bytes and is refused for one of 1001, which catches a binary changed after it was
// recorded.
bool is_pinned_build(const std::optional<std::string>& record, const std::optional<std::string>& reported,
                     std::string_view package_version, std::uint64_t binary_size, HarnessKind kind) {
  if (record) {
    auto words = base::text::split_white_space(*record);
    if (words.empty() || words[0] != package_version) return false;
    // record_installed_version leaves the size out when it can't read it, so a version alone has
    // to be enough.
    if (words.size() < 2) return true;
    auto size = parse_unsigned<std::uint64_t>(words[1]);
    if (!size) return true;
    return *size == binary_size;
  }
  if (reported) return parse_version(*reported) == pinned_triple(kind);
  return false;
}

void record_installed_version(const fs::path& folder, const fs::path& binary, std::string_view version) {
  std::error_code ec;
  auto size = fs::file_size(binary, ec);
  std::string text = ec ? std::string(version) : fmt::format("{} {}", version, size);
  auto target = folder / ".version";
  auto replaced = replace_file_durably(folder / ".version.part", target, text);
  if (!replaced.ok()) harness_log().warn("[harness] could not record the installed version err={}", replaced.error().message);
}

// The root and the process groups are taken by value, so they stay alive in the coroutine frame
// while the probe is awaited.
boost::asio::awaitable<std::optional<InstallCheck>> check_install(fs::path root, HarnessKind kind,
                                                                  std::shared_ptr<platform::ProcessGroups> groups) {
  auto package = harness_package(kind);
  auto folder = kind_folder(root, kind);
  auto binary = folder / package.binary;
  std::error_code ec;
  auto status = fs::status(binary, ec);
  if (ec) co_return std::nullopt;
  // Anything but a regular file counts as size 0, and so does a file whose size can't be read.
  std::uint64_t size = fs::is_regular_file(status) ? fs::file_size(binary, ec) : 0;
  if (ec) size = 0;
  InstallCheck check{binary.string(), false};

  std::optional<std::string> record;
  // A record that can't be read or is not valid UTF-8 counts as absent, which leads to the probe
  // below.
  if (auto text = read_whole_file(folder / ".version"); text.ok() && base::text::is_valid_utf8(*text)) record = std::move(*text);
  if (record) {
    check.current = is_pinned_build(record, std::nullopt, package.version, size, kind);
  } else {
    auto cwd = ensure_cwd(root);
    auto answer = co_await commands::ai::probe_cli_version(check.path, cwd, kind, groups);
    if (!answer) co_return std::nullopt;
    check.current = is_pinned_build(std::nullopt, answer, package.version, size, kind);
    // A mismatch writes no record, so such a copy is probed again at the next check.
    if (check.current) record_installed_version(folder, binary, package.version);
  }
  if (!check.current) {
    // Dumping the record as a JSON string escapes line breaks and quotes, which keeps the log
    // entry on one line. The dump throws on ill-formed UTF-8, so it relies on the check made when
    // the record was read.
    std::string marker =
        record ? fmt::format("Some({})", nlohmann::json(std::string(base::text::trim_white_space(*record))).dump())
               : "None";
    harness_log().warn("[harness] {} is not the pinned build marker={} size={} want={}", check.path, marker, size,
                       package.version);
  }
  co_return check;
}

}  // namespace commands::harness
