// Reading a research archive back: the checks that make it one, and its rows and
// attachments as the import needs them.
//
// Reading checks the whole archive first (every entry inflated once, its checksum and
// the bounds tested, nothing kept but the manifest) and notes which entry holds each
// table and each attachment; the import then streams the tables row by row. Table
// files are read loosely: a line that is not one JSON object is dropped, a later entry
// of a table replaces an earlier one, and names are never paths (a table is only ever
// looked up by one of the fixed names the import writes; an attachment is held by its
// entry name and reaches nothing but a media row's bytes).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "store/common/store_error.h"
#include "store/bundle/zip_reader.h"
#include "store/common/store_result.h"

namespace store::bundle {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<uint8_t>;

struct ResearchFile;

// Answers false to stop.
using RowVisitor = std::function<Result<bool>(Json&& row)>;

// The entries of a checked archive. Reads through the archive bytes, which must
// outlive it; not for use from two threads at once.
class ArchiveContents {
 public:
  explicit ArchiveContents(ZipArchive zip);

  // The object rows of one table in file order; a table without an entry has none.
  Result<void> for_each_row(std::string_view table, const RowVisitor& visit) const;
  // All rows of one table as an array: for small tables and tests.
  Result<Json> table_rows(std::string_view table) const;
  bool has_table(std::string_view table) const;

  // The attachment's bytes, none without an entry of that exact name. Every read
  // counts against the unpacked bound, so rows naming one entry many times are bounded
  // too.
  Result<std::optional<Bytes>> attachment(std::string_view name) const;
  std::size_t attachment_count() const { return attachments_.size(); }

 private:
  friend Result<ResearchFile> read_research_file(const ArchiveSource& source,
                                                                  const ZipReadLimits& limits);
  ZipArchive zip_;
  std::map<std::string, std::size_t, std::less<>> tables_;       // table name -> entry
  std::map<std::string, std::size_t, std::less<>> attachments_;  // "files/..." -> entry
  mutable uint64_t attachment_budget_;
};

struct ResearchFile {
  std::string id;    // `_id` of the first row of databases
  std::string name;  // its `name` when a string (even empty), else "Untitled research"
  std::shared_ptr<const ArchiveContents> contents;
};

// Works on the archive alone, whose bytes must outlive the result. Io errors: "not a
// Vantrelo research file", "this research file has no id", "this research file uses
// schema version {}, but this version of Vantrelo reads {}", "research file is too
// large to import", or the zip reader's text for damaged data.
Result<ResearchFile> read_research_file(const ArchiveSource& source,
                                                          const ZipReadLimits& limits = import_limits());

}  // namespace store::bundle
