// The record descriptions agree with the field tables: every record, its
// fields in declaration order and the presence class of each.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "patent-document-model/reading/descriptor.h"

namespace {

using patent_document_model::reading::all_record_descs;
using patent_document_model::reading::presence_word;

struct FixtureField {
  std::string name;
  std::string presence;
};

// A "record NAME" line opens a record, and the "field presence" lines after it belong to that
// record until the next such line.
std::map<std::string, std::vector<FixtureField>> load_field_tables() {
  std::ifstream in(std::string(VANTRELO_SOURCE_DIR) + "/tests/patent-document-model/fixtures/field_tables.txt");
  std::map<std::string, std::vector<FixtureField>> out;
  std::string line, current;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    if (line.rfind("record ", 0) == 0) {
      std::string word;
      words >> word >> current;
      // Creates the entry at once, so a record without fields is still listed, with an empty
      // vector to compare against.
      out[current];
    } else {
      FixtureField f;
      words >> f.name >> f.presence;
      out[current].push_back(f);
    }
  }
  return out;
}

TEST(RecordDescriptions, MatchTheFieldTables) {
  auto tables = load_field_tables();
  // A fixture that cannot be opened gives an empty map and fails here on its size, before the
  // lookups below.
  ASSERT_GT(tables.size(), 90u);
  // Filled in by the loop so that the last check can go the other way: a table entry that no
  // description claims is a failure too.
  std::map<std::string, bool> described;
  for (const auto* desc : all_record_descs()) {
    std::string name(desc->name());
    described[name] = true;
    auto it = tables.find(name);
    ASSERT_NE(it, tables.end()) << name << " is not in the field tables";
    const auto& expected = it->second;
    ASSERT_EQ(desc->fields().size(), expected.size()) << name;
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(desc->fields()[i].name, expected[i].name) << name << " field " << i;
      EXPECT_EQ(presence_word(desc->fields()[i].presence), expected[i].presence)
          << name << "." << expected[i].name;
    }
  }
  for (const auto& [name, fields] : tables) EXPECT_TRUE(described.count(name)) << name << " has no description";
}

TEST(RecordDescriptions, DeriveTheirTexts) {
  for (const auto* desc : all_record_descs()) {
    EXPECT_EQ(desc->expected(), "struct " + std::string(desc->name()));
    for (size_t i = 0; i < desc->fields().size(); ++i) {
      // The index from find() has to equal the field's place in fields(), and a name that is no
      // field gives -1.
      EXPECT_EQ(desc->find(desc->fields()[i].name, 0), static_cast<int>(i)) << desc->name();
    }
    EXPECT_EQ(desc->find("no_such_field", 0), -1);
  }
}

}  // namespace
