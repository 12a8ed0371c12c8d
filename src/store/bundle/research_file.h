// Reading a research archive back: the checks that make it one, and its rows and
// attachments as the import needs them.
//
// Table files are read loosely: a line that is not one JSON object is dropped, a
// later entry of a table replaces an earlier one, and names are never paths (a table
// is only ever looked up by one of the fixed names the import writes; an attachment
// is held by its entry name and reaches nothing but a media row's bytes).
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "ipc/errors/store_error.h"

namespace store::bundle {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<uint8_t>;

struct ResearchFile {
  std::string id;    // `_id` of the first row of databases
  std::string name;  // its `name` when a string (even empty), else "Untitled research"
  Json tables = Json::object();  // table name -> array of row objects, in file order
  std::map<std::string, Bytes, std::less<>> attachments;  // full entry name ("files/...") -> bytes
};

// Works on the bytes alone. Io errors: "not a Vantrelo research file", "this research
// file has no id", "this research file uses schema version {}, but this version of
// Vantrelo reads {}", "research file is too large to import", or the zip reader's
// text for damaged data.
base::Result<ResearchFile, StoreError> read_research_file(std::span<const uint8_t> bytes);

// The rows of one table file: UTF-8 (invalid sequences become U+FFFD), split at line
// feeds with one carriage return before each removed; object lines only.
Json parse_table_lines(std::string_view text);

}  // namespace store::bundle
