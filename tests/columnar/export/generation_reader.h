// Reads a written column-cache generation back: its entries inflated, by name.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "columnar/record_files.h"
#include "columnar/support/zlib_bytes.h"

namespace store::testing {

// Loads a generation folder for the export tests and checks on the way that snapshot, meta and
// files agree. read_generation follows the snapshot's entries, compares each with its meta member,
// and inflates the file that file_text read as raw bytes.
inline std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Entry name to inflated text, in manifest order checked against meta.json.
inline std::map<std::string, std::string> read_generation(const std::filesystem::path& dir,
                                                          std::vector<std::string>* order = nullptr) {
  std::map<std::string, std::string> entries;
  auto snapshot = columnar::read_manifest_snapshot(dir);
  auto meta = columnar::read_generation_meta(dir);
  EXPECT_TRUE(snapshot.ok() && snapshot->has_value());
  EXPECT_TRUE(meta.ok() && meta->has_value());
  // A failed EXPECT does not end the function, so this return keeps the code below from using a
  // missing snapshot or meta.
  if (!snapshot.ok() || !*snapshot || !meta.ok() || !*meta) return entries;
  EXPECT_TRUE((*meta)->complete);
  for (const auto& entry : (*snapshot)->entries) {
    const auto path = columnar::entry_file(dir, entry.attribute);
    const auto& member = (*meta)->attributes.at(entry.attribute);
    EXPECT_EQ(member.key, entry.key);
    // Searching from position 0 makes this a prefix test.
    EXPECT_EQ(member.key.rfind("local/", 0), 0u);
    EXPECT_FALSE(member.etag.has_value());
    EXPECT_FALSE(member.empty);
    EXPECT_EQ(member.size, std::filesystem::file_size(path));
    entries[entry.attribute] = columnar::testing::inflate_all(file_text(path));
    if (order) order->push_back(entry.attribute);
  }
  return entries;
}

// Lines are separated, not ended, by line breaks: "a\nb" has two, and an empty text none.
inline std::size_t line_count(const std::string& text) {
  return text.empty() ? 0 : static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

}  // namespace store::testing
