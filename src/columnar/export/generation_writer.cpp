/*
 * Builds a generation by appending ids and cells to one compressing stream per entry and writing
 * them all out at the end. Rows can be fed whole or a column at a time; either way line n of a
 * column belongs to line n of the index, so ids and cells must come in the same number and order.
 * Finishing writes the entry files, then the meta, then the manifest, and only then makes the
 * generation current, so a failure before that skips the switch. The two bulk writers drop
 * unexportable ids before they feed anything.
 */
#include "columnar/export/generation_writer.h"

#include <optional>

#include <fmt/format.h>

#include "base/log/log.h"
#include "columnar/atomic_write.h"
#include "columnar/attribute_store.h"
#include "columnar/collection.h"
#include "columnar/path_segment.h"
#include "columnar/record_files.h"
#include "store/common/clock.h"
#include "store/exporter/export_columns.h"
#include "store/exporter/patent_rows.h"

namespace columnar::exporter {
namespace {

// A file of the generation that could not be written fails the export as an io error
// whose message is the cache's own display text ("io: ..."), as callers have always read it.
ColumnarError as_export_failure(const ColumnarError& error) { return ColumnarError::io(display_columnar_error(error)); }

// The debug format escapes the line feed, which keeps the warning on one line.
void warn_split_id(std::string_view id) {
  static const base::log::Logger logger = base::log::logger(store::exporter::kLogTarget);
  logger.warn("[local] row left out of the export: its id holds a line feed: {:?}", std::string(id));
}

// The separator goes before every line but the first, so two lines are joined by one line feed and
// none is added at the end.
void append_line(StreamingDeflater& deflater, std::uint64_t& lines, std::string_view text) {
  if (lines++ > 0) deflater.append("\n");
  deflater.append(text);
}

}  // namespace

bool is_exportable_row_id(std::string_view id) { return id.find('\n') == std::string_view::npos; }

// The file is written before it is recorded, so a failed write leaves no record of it.
CacheResult<void> write_generation_entry(GenerationFiles& generation, const std::string& attribute,
                                         std::span<const std::uint8_t> compressed) {
  auto written = columnar::write_file_atomically(columnar::entry_file(generation.dir, attribute), compressed);
  if (!written.ok()) return base::Err(as_export_failure(written.error()));
  const auto& t = generation.target;
  // Segment db1, version 7 and attribute index give the prefix followed by db1/7/index.
  std::string key = fmt::format("{}{}/{}/{}", columnar::kLocalKeyPrefix, t.segment, t.export_version, attribute);
  generation.attributes.insert_or_assign(
      attribute, columnar::AttributeMeta{key, std::nullopt, generation.now, compressed.size(), false,
                                         columnar::column_checksum(compressed)});
  generation.entries.push_back({attribute, std::move(key)});
  return base::Ok();
}

GenerationWriter::GenerationWriter(GenerationTarget target, std::vector<std::string> column_names)
    : target_(std::move(target)), names_(std::move(column_names)) {
  columns_.resize(names_.size());
  column_lines_.assign(names_.size(), 0);
}

void GenerationWriter::add_id(std::string_view id) { append_line(index_, index_lines_, id); }

// Precondition: column is below the number of names given to the constructor.
void GenerationWriter::add_cell(std::size_t column, std::string_view cell) {
  append_line(columns_[column], column_lines_[column], cell);
}

bool GenerationWriter::add_row(std::string_view id, std::span<const std::string> cells) {
  if (!is_exportable_row_id(id)) {
    warn_split_id(id);
    return false;
  }
  add_id(id);
  // Each column gets a line for each row: with three columns and two cells the third gets null,
  // and cells beyond the columns are ignored.
  for (std::size_t i = 0; i < columns_.size(); ++i) add_cell(i, i < cells.size() ? std::string_view(cells[i]) : "null");
  return true;
}

// Call it once, after the last row: it ends the deflaters and writes out what they collected.
CacheResult<void> GenerationWriter::finish() {
  // Entered before the first file is written; an early return leaves it through the destructor.
  std::optional<columnar::GenerationGuards::InFlight> in_flight;
  if (target_.guards) in_flight.emplace(target_.guards->enter(target_.segment, target_.export_version));
  GenerationFiles generation{target_, columnar::generation_dir(target_.root, target_.segment, target_.export_version),
                             store::now_unix_ms(), {}, {}};
  TRY_ASSIGN(auto index, index_.finish());
  TRY_VOID(write_generation_entry(generation, std::string(columnar::kIndexAttribute), index));
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    TRY_ASSIGN(auto column, columns_[i].finish());
    TRY_VOID(write_generation_entry(generation, names_[i], column));
  }
  columnar::GenerationMeta meta{target_.export_version, true, generation.now, std::nullopt,
                                std::move(generation.attributes)};
  auto meta_written = columnar::write_generation_meta(generation.dir, meta);
  if (!meta_written.ok()) return base::Err(as_export_failure(meta_written.error()));
  columnar::ManifestSnapshot snapshot{target_.export_version, generation.now, std::move(generation.entries)};
  auto manifest_written = columnar::write_manifest_snapshot(generation.dir, snapshot);
  if (!manifest_written.ok()) return base::Err(as_export_failure(manifest_written.error()));
  auto promoted = columnar::promote_generation(target_.root, target_.segment, target_.export_version);
  if (!promoted.ok()) return base::Err(as_export_failure(promoted.error()));
  // Left before the collection, so this writer no longer marks the generation as being filled; the
  // collection's own result does not change that of a finished export.
  in_flight.reset();
  (void)columnar::collect_garbage(target_.root, target_.segment, target_.guards);
  return base::Ok();
}

CacheResult<void> write_patent_generation(const GenerationTarget& target,
                                          std::span<const std::string> publication_numbers,
                                          const std::filesystem::path& patent_folder,
                                          std::vector<std::string>* damaged,
                                          const store::exporter::DocumentRefetch& refetch) {
  auto names = store::exporter::export_column_names();
  GenerationWriter writer(target, std::vector<std::string>(names.begin(), names.end()));
  std::vector<std::string> exportable;
  exportable.reserve(publication_numbers.size());
  for (const auto& number : publication_numbers) {
    if (is_exportable_row_id(number)) {
      exportable.push_back(number);
    } else {
      warn_split_id(number);
    }
  }
  std::size_t next = 0;
  // The id comes from the position, so the visitor must deliver one row per number, in the order
  // given.
  store::exporter::visit_patent_rows(
      exportable, patent_folder, names, [&](store::exporter::Row&& row) { writer.add_row(exportable[next++], row); },
      damaged, refetch);
  return writer.finish();
}

CacheResult<void> write_records_generation(const GenerationTarget& target, patent_document_model::DocumentKind kind,
                                           std::vector<store::exporter::Record> records) {
  const auto table = patent_document_model::kind_columns(kind);
  std::vector<std::string> names;
  for (const auto& column : table) names.emplace_back(column.name);
  std::vector<store::exporter::Record> exportable;
  exportable.reserve(records.size());
  for (auto& record : records) {
    if (is_exportable_row_id(record.id)) {
      exportable.push_back(std::move(record));
    } else {
      warn_split_id(record.id);
    }
  }
  // Only names is given up here; table still supplies the column names and kinds below.
  GenerationWriter writer(target, std::move(names));
  // Ids go in first, then whole columns; record_column_cells must yield one cell per record, in
  // record order, to keep the lines matched.
  for (const auto& record : exportable) writer.add_id(record.id);
  // One column's cells at a time beside the records themselves.
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (const auto& cell : store::exporter::record_column_cells(exportable, table[i].name, table[i].kind))
      writer.add_cell(i, cell);
  }
  return writer.finish();
}

}  // namespace columnar::exporter
