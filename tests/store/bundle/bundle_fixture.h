// Fixtures of the research archive tests: a fresh research database and small
// builders of archives.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/localdb/test_db.h"
#include "store/bundle/export_research_file.h"
#include "store/bundle/research_file.h"
#include "store/bundle/zip_reader.h"
#include "store/bundle/zip_writer.h"

namespace store::bundle::testing {

using localdb::testing::must;
using localdb::testing::must_ok;
using localdb::testing::one;
using localdb::testing::rows;

inline Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

// An archive of the given entries, all deflated.
inline Bytes zip_of(const std::vector<std::pair<std::string, std::string>>& entries) {
  auto zip = must(ZipWriter::create());
  for (const auto& [name, content] : entries) {
    must_ok(zip.add(name, bytes_of(content), ZipWriter::Method::Deflate, DosTime{}));
  }
  return must(zip.finish());
}

inline const std::string kManifest = R"({"format":"vantrelo-db","schemaVersion":"2"})";

// The smallest archive a reader accepts, with extra entries after the database line.
inline Bytes research_zip(std::vector<std::pair<std::string, std::string>> extra = {},
                          std::string databases = "{\"_id\":\"r1\",\"name\":\"Study\"}\n") {
  std::vector<std::pair<std::string, std::string>> entries = {{"manifest.json", kManifest},
                                                              {"databases.ndjson", std::move(databases)}};
  for (auto& e : extra) entries.push_back(std::move(e));
  return zip_of(entries);
}

// The content of the last entry of that name.
inline bool read_zip_entries_for_test(const Bytes& archive, const std::string& name, std::string& out) {
  bool found = false;
  auto read = read_zip_entries(archive, [&](const std::string& entry, Bytes bytes) -> base::Result<void, StoreError> {
    if (entry == name) {
      out.assign(bytes.begin(), bytes.end());
      found = true;
    }
    return base::Ok();
  });
  return read.ok() && found;
}

}  // namespace store::bundle::testing
