// Writing a whole column-cache generation for a device-local database: an "index"
// entry with the row ids, one entry per column with a cell per row, the generation's
// meta (complete) and manifest, then the switch to it and the collection of the
// database segment's older generations.
//
// Rows arrive one at a time and go straight into one streaming deflater per entry,
// so only the compressed generation is held, never every row. An id holding a line
// feed would split its index line and shift every later row: such rows are left out
// of every entry, with a warning.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "columnar/columnar_error.h"
#include "columnar/export/zlib_compress.h"
#include "columnar/generation_guards.h"
#include "columnar/records.h"
#include "patent-document-model/kinds/document_kind.h"
#include "store/exporter/patent_rows.h"
#include "store/exporter/record_column_cells.h"

namespace columnar::exporter {

struct GenerationTarget {
  std::filesystem::path root;
  std::string segment;  // the database id, or "{id}_{kind}" for records
  std::int64_t export_version = 0;
  // Keeps the collection away while the generation is written; may be null.
  columnar::GenerationGuards* guards = nullptr;
};

// The files and records of a generation being written.
struct GenerationFiles {
  GenerationTarget target;
  std::filesystem::path dir;
  std::int64_t now = 0;
  std::map<std::string, columnar::AttributeMeta> attributes;
  std::vector<columnar::SnapshotEntry> entries;
};

// Writes one compressed entry file and records it.
CacheResult<void> write_generation_entry(GenerationFiles& generation, const std::string& attribute,
                                         std::span<const std::uint8_t> compressed);

// The rows of one generation, fed in order.
class GenerationWriter {
 public:
  GenerationWriter(GenerationTarget target, std::vector<std::string> column_names);

  // False (and the row left out, with a warning) when the id holds a line feed.
  bool add_row(std::string_view id, std::span<const std::string> cells);
  // Column-wise feeding for callers that build one column at a time.
  void add_id(std::string_view id);
  void add_cell(std::size_t column, std::string_view cell);
  // Writes every entry, the meta, the manifest and the state, then collects.
  CacheResult<void> finish();

 private:
  GenerationTarget target_;
  std::vector<std::string> names_;
  StreamingDeflater index_;
  std::vector<StreamingDeflater> columns_;
  std::vector<std::uint64_t> column_lines_;
  std::uint64_t index_lines_ = 0;
};

bool is_exportable_row_id(std::string_view id);

// A damaged stored document is brought again through `refetch` when given, in the same
// pass; `damaged`, when given, receives the numbers whose stored document still could
// not be read.
CacheResult<void> write_patent_generation(const GenerationTarget& target,
                                          std::span<const std::string> publication_numbers,
                                          const std::filesystem::path& patent_folder,
                                          std::vector<std::string>* damaged = nullptr,
                                          const store::exporter::DocumentRefetch& refetch = {});

CacheResult<void> write_records_generation(const GenerationTarget& target, patent_document_model::DocumentKind kind,
                                           std::vector<store::exporter::Record> records);

}  // namespace columnar::exporter
