#include "columnar/collection.h"

#include <charconv>
#include <chrono>
#include <optional>
#include <system_error>

#include "columnar/columnar_log.h"
#include "columnar/atomic_write.h"
#include "columnar/record_files.h"

namespace columnar {
namespace {

namespace fs = std::filesystem;

// A signed decimal with an optional sign and at least one digit, nothing else.
std::optional<std::int64_t> parse_version(std::string_view name) {
  std::string_view digits = name;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) return std::nullopt;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::string text = negative ? "-" + std::string(digits) : std::string(digits);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool is_real_directory(const fs::directory_entry& entry) {
  std::error_code ec;
  return entry.symlink_status(ec).type() == fs::file_type::directory;
}

}  // namespace

void sweep_temporary_files(const fs::path& directory, std::uint64_t& bytes_freed) {
  std::error_code ec;
  fs::directory_iterator it(directory, ec);
  if (ec) return;
  const auto now = fs::file_time_type::clock::now();
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    std::error_code entry_ec;
    if (it->symlink_status(entry_ec).type() != fs::file_type::regular) continue;
    const std::string name = it->path().filename().string();
    if (name.size() <= 3 || name.rfind(kTemporaryPrefix, 0) != 0) continue;
    auto modified = fs::last_write_time(it->path(), entry_ec);
    if (entry_ec || now < modified) continue;
    if (now - modified <= std::chrono::seconds(kTemporaryFileMaxAgeSeconds)) continue;
    auto size = fs::file_size(it->path(), entry_ec);
    if (entry_ec) size = 0;
    if (fs::remove(it->path(), entry_ec) && !entry_ec) bytes_freed += size;
  }
}

std::vector<std::string> list_database_dirs(const fs::path& root) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (is_real_directory(*it)) names.push_back(it->path().filename().string());
  }
  return names;
}

namespace {

// Sizes of a folder's entries as the listing reports them; links count nothing and
// folders count what `folder` says of them.
template <typename Folder>
std::uint64_t listed_bytes(const fs::path& directory, Folder folder) {
  std::uint64_t total = 0;
  std::error_code ec;
  fs::directory_iterator it(directory, ec);
  if (ec) return 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::error_code entry_ec;
    auto type = it->symlink_status(entry_ec).type();
    if (entry_ec || type == fs::file_type::symlink) continue;
    if (type == fs::file_type::directory) {
      total += folder(it->path());
      continue;
    }
    auto size = it->file_size(entry_ec);
    if (!entry_ec) total += size;
  }
  return total;
}

}  // namespace

std::uint64_t directory_file_bytes(const fs::path& directory) {
  return listed_bytes(directory, [](const fs::path&) { return std::uint64_t{0}; });
}

std::uint64_t directory_tree_bytes(const fs::path& directory) {
  return listed_bytes(directory, [](const fs::path& folder) { return directory_tree_bytes(folder); });
}

CacheResult<GcReport> collect_garbage(const fs::path& root, std::string_view database, GenerationGuards* guards) {
  GcReport report;
  const fs::path database_dir = root / std::string(database);
  std::error_code ec;
  if (fs::symlink_status(database_dir, ec).type() != fs::file_type::directory || ec) return report;
  TRY_ASSIGN(DbStateRead read, read_db_state_noting_loss(root, database));
  const DbState& state = read.state;
  sweep_temporary_files(database_dir, report.bytes_freed);
  std::vector<std::pair<fs::path, std::int64_t>> generations;
  fs::directory_iterator it(database_dir, ec);
  if (ec) return base::Err(ColumnarError::io(ec.message()));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (!is_real_directory(*it)) continue;
    auto version = parse_version(it->path().filename().string());
    if (version) generations.emplace_back(it->path(), *version);
  }
  // The newest generation past the current one (or the newest of all without a
  // current one: never promoted, or a state missing or set aside) is a sync that has not
  // finished: its recorded columns were checked before they were kept, so the next
  // sync goes on from them instead of fetching every column again.
  std::optional<std::int64_t> unfinished;
  for (const auto& [path, version] : generations) {
    if (state.current_version && version <= *state.current_version) continue;
    if (!unfinished || version > *unfinished) unfinished = version;
  }
  // A lost state no longer says which generations are current and previous: every
  // complete one may be, and removing it would blank a database's columns until the
  // next sync or rebuild, so all of them stay until a state is written again.
  auto complete = [&](const fs::path& generation) {
    auto meta = read_generation_meta(generation);
    return meta.ok() && *meta && (*meta)->complete;
  };
  if (read.lost && !generations.empty()) {
    log().warn("columnar state of {} is missing or lost; its complete generations are kept", database);
  }
  for (const auto& [generation_path, version] : generations) {
    if (version == state.current_version || version == state.previous_version || version == unfinished ||
        (read.lost && complete(generation_path))) {
      sweep_temporary_files(generation_path, report.bytes_freed);
      continue;
    }
    const fs::path generation = generation_path;
    auto remove = [&] {
      const std::uint64_t size = directory_tree_bytes(generation);
      std::error_code remove_ec;
      fs::remove_all(generation, remove_ec);
      if (remove_ec) return;
      report.bytes_freed += size;
      report.generations_removed += 1;
    };
    if (guards) {
      guards->remove_unless_in_flight(std::string(database), version, remove);
    } else {
      remove();
    }
  }
  return report;
}

GcReport collect_garbage_all(const fs::path& root, GenerationGuards* guards) {
  GcReport total;
  for (const auto& name : list_database_dirs(root)) {
    auto report = collect_garbage(root, name, guards);
    if (!report.ok()) {
      log().warn("columnar gc skipped {}: {}", name, display_columnar_error(report.error()));
      continue;
    }
    total.generations_removed += report->generations_removed;
    total.bytes_freed += report->bytes_freed;
  }
  return total;
}

}  // namespace columnar
