// The research archive reader.
#include "store/bundle/research_file.h"

#include <fmt/format.h>

#include "base/json/json_value_reader.h"

#include "store/bundle/archive_texts.h"
#include "store/bundle/limits.h"
#include "store/bundle/table_lines.h"
#include "store/common/store_result.h"

namespace store::bundle {
namespace {

constexpr uint8_t kLocalHeaderSignature[] = {0x50, 0x4B, 0x03, 0x04};

StoreError io(std::string message) { return StoreError::io(std::move(message)); }

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

Result<bool> discard(std::span<const uint8_t>) { return true; }

// Table files are read line by line under the line bound, so they may inflate as far
// as deflate goes; every other entry keeps the ratio bound.
// The longest line a table entry may hold, by how far the entry as a whole shrank.
uint64_t table_line_bound(const ZipArchive::Entry& entry) {
  bool note_like = entry.stored || entry.declared <= entry.compressed * kMaxLongLineRatio;
  return note_like ? kMaxTableLineBytes : kMaxCompressibleLineBytes;
}

// The manifest, held whole while it is read; a later one replaces an earlier one.
Result<Json> read_manifest(const ZipArchive& zip, const ZipArchive::Entry& entry, uint64_t& budget) {
  std::string text;
  TRY_VOID(zip.stream(entry, budget, [&](std::span<const uint8_t> chunk) -> Result<bool> {
    if (text.size() + chunk.size() > kMaxManifestBytes) return base::Err(io(std::string(kTooLarge)));
    text.append(reinterpret_cast<const char*>(chunk.data()), chunk.size());
    return true;
  }));
  base::json::PullReader reader(text, kMaxJsonNesting);
  Json value;
  if (!base::json::read_json_value(reader, value).ok() || !reader.finish().ok()) {
    return base::Err(io(std::string(kNotResearchFile)));
  }
  return value;
}

// A schema version longer than any real one is named by its start only: the message
// is shown to the user, and the archive chooses what the member holds.
constexpr std::size_t kMaxEchoedVersionBytes = 32;

std::string echoed_version(const std::string& given) {
  if (given.size() <= kMaxEchoedVersionBytes) return given;
  std::size_t cut = kMaxEchoedVersionBytes;
  // Never inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(given[cut]) & 0xC0) == 0x80) --cut;
  return given.substr(0, cut) + "…";
}

Result<void> check_manifest(const std::optional<Json>& manifest) {
  if (!manifest || !manifest->is_object()) return base::Err(io(std::string(kNotResearchFile)));
  auto format = manifest->find("format");
  if (format == manifest->end() || !format->is_string() || format->get<std::string>() != kFormat) {
    return base::Err(io(std::string(kNotResearchFile)));
  }
  auto version = manifest->find("schemaVersion");
  bool is_text = version != manifest->end() && version->is_string();
  if (!is_text || version->get<std::string>() != kSchemaVersion) {
    return base::Err(io(fmt::format("this research file uses schema version {}, but this version of Vantrelo reads {}",
                                    is_text ? echoed_version(version->get<std::string>()) : std::string("unknown"),
                                    kSchemaVersion)));
  }
  return base::Ok();
}

}  // namespace

ArchiveContents::ArchiveContents(ZipArchive zip)
    : zip_(std::move(zip)), attachment_budget_(zip_.limits().max_unpacked_bytes) {}

bool ArchiveContents::has_table(std::string_view table) const { return tables_.find(table) != tables_.end(); }

Result<void> ArchiveContents::for_each_row(std::string_view table, const RowVisitor& visit) const {
  auto found = tables_.find(table);
  if (found == tables_.end()) return base::Ok();
  // The check before the import read every entry within the bound, and each table is
  // streamed once more: the budget only guards against a reader that changed meanwhile.
  uint64_t budget = zip_.limits().max_unpacked_bytes;
  const ZipArchive::Entry& entry = zip_.entries()[found->second];
  LineSplitter lines(
      table_line_bound(entry),
      [&](std::string_view line) -> Result<bool> {
        auto row = parse_table_line(line);
        // A long line is held once at a time: its text goes before its row is written.
        lines.release_line();
        if (!row) return true;
        return visit(std::move(*row));
      },
      entry.declared);
  bool more = true;
  TRY_VOID(zip_.stream(
      entry, budget,
      [&](std::span<const uint8_t> chunk) -> Result<bool> {
        TRY_ASSIGN(more, lines.feed(chunk));
        return more;
      }));
  if (more) TRY_VOID(lines.finish());
  return base::Ok();
}

Result<Json> ArchiveContents::table_rows(std::string_view table) const {
  Json rows = Json::array();
  TRY_VOID(for_each_row(table, [&](Json&& row) -> Result<bool> {
    rows.push_back(std::move(row));
    return true;
  }));
  return rows;
}

Result<std::optional<Bytes>> ArchiveContents::attachment(std::string_view name) const {
  auto found = attachments_.find(name);
  if (found == attachments_.end()) return std::optional<Bytes>();
  const ZipArchive::Entry& entry = zip_.entries()[found->second];
  // Held whole for its media row: no larger than the store could keep.
  if (entry.declared > kMaxStoredValueBytes) return base::Err(io(std::string(kTooLarge)));
  TRY_ASSIGN(Bytes bytes, zip_.read_whole(entry, attachment_budget_));
  return std::optional<Bytes>(std::move(bytes));
}

Result<ResearchFile> read_research_file(const ArchiveSource& source, const ZipReadLimits& limits) {
  TRY_ASSIGN(Bytes head, source.head(sizeof kLocalHeaderSignature));
  if (head.size() < sizeof kLocalHeaderSignature ||
      !std::equal(std::begin(kLocalHeaderSignature), std::end(kLocalHeaderSignature), head.begin())) {
    return base::Err(io(std::string(kNotResearchFile)));
  }
  TRY_ASSIGN(ZipArchive zip, ZipArchive::open(source, limits));
  auto contents = std::make_shared<ArchiveContents>(std::move(zip));
  const ZipArchive& archive = contents->zip_;
  std::optional<Json> manifest;
  uint64_t budget = archive.limits().max_unpacked_bytes;
  for (std::size_t i = 0; i < archive.entries().size(); ++i) {
    const ZipArchive::Entry& entry = archive.entries()[i];
    const std::string& name = entry.name;
    if (name == kManifestEntry) {
      TRY_ASSIGN(manifest, read_manifest(archive, entry, budget));
      continue;
    }
    if (name.starts_with(kFilesPrefix)) {
      contents->attachments_.insert_or_assign(name, i);
    } else if (ends_with(name, kTableSuffix)) {
      contents->tables_.insert_or_assign(name.substr(0, name.size() - kTableSuffix.size()), i);
    }
    // Every entry is inflated whole once, so that damaged data and the bounds fail the
    // reading before anything is written.
    TRY_VOID(archive.stream(entry, budget, discard));
  }
  TRY_VOID(check_manifest(manifest));

  std::optional<Json> first;
  TRY_VOID(contents->for_each_row("databases", [&](Json&& row) -> Result<bool> {
    first = std::move(row);
    return false;
  }));
  if (!first) return base::Err(io(std::string(kNotResearchFile)));
  auto id = first->find("_id");
  if (id == first->end() || !id->is_string()) return base::Err(io("this research file has no id"));
  ResearchFile file;
  file.id = id->get<std::string>();
  auto name = first->find("name");
  file.name = name != first->end() && name->is_string() ? name->get<std::string>() : std::string(kUntitled);
  file.contents = std::move(contents);
  return file;
}

}  // namespace store::bundle
