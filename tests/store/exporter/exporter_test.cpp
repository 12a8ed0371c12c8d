// Export rows from a patent folder holding a good, a corrupt and an unreadable
// document, with missing files and numbers that are no file names; rows filled by
// name; the cells of record columns.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/log/log.h"
#include "store/exporter/export_columns.h"
#include "store/exporter/patent_rows.h"
#include "store/exporter/record_column_cells.h"
#include "store/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace pdm = patent_document_model;
using store::exporter::Row;

// The cells beside the publication number; a whole export row therefore has 22.
constexpr size_t kDocumentColumns = 21;

const std::string kColumnFixtures = VANTRELO_SOURCE_DIR "/tests/patent-document-model/columns/";

// A file that cannot be opened reads as empty text, so a log file that does not exist yet simply
// means no warnings.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The unnamed stream is closed at the end of the statement, so the file is complete before the
// code under test reads it.
void write_text(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The cells of the full fixture document by column name.
std::map<std::string, std::string> fixture_cells() {
  std::map<std::string, std::string> cells;
  std::istringstream in(read_text(kColumnFixtures + "full_document_cells.txt"));
  for (std::string line; std::getline(in, line);) {
    // The name ends at the first tab, so the cell text after it may hold further tabs.
    size_t tab = line.find('\t');
    cells[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return cells;
}

// The row expected whenever no document can be used: the number, then 21 cells of null. The caller
// passes the number as JSON text, with its quotes.
Row null_row(const std::string& quoted_number) {
  Row row(1 + kDocumentColumns, "null");
  row[0] = quoted_number;
  return row;
}

// Logs go to a file of the test's own, read back as the warning lines.
class PatentRowsTest : public ::testing::Test {
 protected:
  // The log setup is shared by the whole process, so it is pointed at this test's folder here and
  // reset in TearDown. That runs before temp_ is destroyed, so later tests do not log into a
  // removed folder.
  void SetUp() override {
    folder_ = temp_.path() / "patents";
    fs::create_directories(folder_);
    base::log::LogConfig config;
    config.logs_dir = temp_.path() / "logs";
    config.to_stdout = false;
    ASSERT_TRUE(base::log::init(config).ok());
  }
  void TearDown() override { (void)base::log::init(base::log::LogConfig{}); }

  // Keeps only the WARN lines of the exporter's own log target; other lines in the same file do
  // not disturb the counts.
  std::vector<std::string> warnings() {
    std::vector<std::string> lines;
    std::istringstream in(read_text(temp_.path() / "logs" / base::log::kDefaultLogFileName));
    for (std::string line; std::getline(in, line);) {
      if (line.find("[vantrelo_desktop_lib::store::exporter][WARN] ") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }

  store::testing::TempDir temp_;
  fs::path folder_;
};

TEST_F(PatentRowsTest, GoodMissingCorruptAndUnreadableDocuments) {
  write_text(folder_ / "EP3000001B1.json", read_text(kColumnFixtures + "full_document.json"));
  // Valid JSON that lacks a required field, so it is the reading as a patent document that fails
  // and not the JSON parser.
  write_text(folder_ / "CORRUPT.json", R"({"publication_number":"C","country":"EP"})");
  // A folder in place of the file cannot be read, whoever runs the test.
  fs::create_directory(folder_ / "FOLDER.json");
  std::vector<std::string> numbers = {"EP3000001B1", "MISSING", "CORRUPT", "FOLDER"};

  // Each number gives one row, in the order asked for, whether or not its document can be read.
  // One bad file must not drop or shift the rows of the others.
  auto rows = store::exporter::patent_rows(numbers, folder_, store::exporter::export_column_names());
  ASSERT_EQ(rows.size(), 4u);
  auto cells = fixture_cells();
  auto names = store::exporter::export_column_names();
  ASSERT_EQ(rows[0].size(), names.size());
  EXPECT_EQ(rows[0][0], "\"EP3000001B1\"");
  // Starts at 1 because the number in column 0 is checked on its own. A column that the fixture
  // lacks makes at() throw, so it cannot pass unnoticed.
  for (size_t i = 1; i < names.size(); ++i) EXPECT_EQ(rows[0][i], cells.at(std::string(names[i]))) << names[i];
  EXPECT_EQ(rows[1], null_row("\"MISSING\""));
  EXPECT_EQ(rows[2], null_row("\"CORRUPT\""));
  EXPECT_EQ(rows[3], null_row("\"FOLDER\""));

  auto logged = warnings();
  // Four numbers but two warnings: a missing file is an ordinary case and gives its null row
  // silently, while a file that is there and cannot be used is logged.
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[0].find("[local] patent unreadable publication=CORRUPT error=missing field `doc_number`"),
            std::string::npos)
      << logged[0];
  EXPECT_NE(logged[1].find("[local] patent unreadable publication=FOLDER error=Is a directory"), std::string::npos)
      << logged[1];
}

TEST_F(PatentRowsTest, FileWithoutReadPermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads files of any mode";
  write_text(folder_ / "LOCKED.json", read_text(kColumnFixtures + "minimal_document.json"));
  fs::permissions(folder_ / "LOCKED.json", fs::perms::none);
  std::vector<std::string> numbers = {"LOCKED"};
  auto rows = store::exporter::patent_rows(numbers, folder_, store::exporter::export_column_names());
  // Access is given back before the first check, so an assertion that ends the test early does not
  // leave the file locked.
  fs::permissions(folder_ / "LOCKED.json", fs::perms::owner_all);
  EXPECT_EQ(rows.at(0), null_row("\"LOCKED\""));
  auto logged = warnings();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("publication=LOCKED error=Permission denied"), std::string::npos) << logged[0];
}

TEST_F(PatentRowsTest, NumbersThatAreNoFileNamesAreNeverOpened) {
  // A readable document beside the patent folder that "../x" would reach.
  write_text(temp_.path() / "x.json", read_text(kColumnFixtures + "minimal_document.json"));
  // This file does exist in the patent folder, so a null row for "a b" shows that the number was
  // refused, not that its file was missing.
  write_text(folder_ / "a b.json", read_text(kColumnFixtures + "minimal_document.json"));
  std::vector<std::string> numbers = {"../x", "a b", "q\"\\", ""};
  auto rows = store::exporter::patent_rows(numbers, folder_, store::exporter::export_column_names());
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], null_row(R"("../x")"));
  EXPECT_EQ(rows[1], null_row(R"("a b")"));
  // The number is written as a JSON string even when it was refused, with the quote and the
  // backslash escaped.
  EXPECT_EQ(rows[2], null_row(R"("q\"\\")"));
  EXPECT_EQ(rows[3], null_row(R"("")"));
  // Refused numbers are as silent as missing files.
  EXPECT_TRUE(warnings().empty());
}

TEST(RowCells, FilledByNameInTheCallersOrder) {
  // The name b occurs twice and the first cell wins, so the row gets 2 and not 3. No cell is named
  // c, which becomes null, and publication_number comes from the argument with its newline
  // escaped.
  const std::vector<pdm::columns::ColumnCell> cells = {{"b", "2"}, {"a", "1"}, {"b", "3"}};
  const std::string_view names[] = {"a", "publication_number", "c", "b"};
  EXPECT_EQ(store::exporter::row_cells_from_document(cells, "P\n1", names), (Row{"1", R"("P\n1")", "null", "2"}));
  // Without a document the number still lands at its own place among the names, here the second,
  // not always in front.
  EXPECT_EQ(store::exporter::row_cells_without_document("P", names), (Row{"null", R"("P")", "null", "null"}));
}

TEST(RowCells, ExportOrderDiffersFromTableOrder) {
  auto names = store::exporter::export_column_names();
  ASSERT_EQ(names.size(), 22u);
  EXPECT_EQ(names[0], "publication_number");
  // Sets compare the names without their order: a column added to the table but not to the export,
  // or the reverse, fails here. The checks on names[8] and the last name then fix places in the
  // export's own order.
  std::set<std::string_view> exported(names.begin() + 1, names.end());
  std::set<std::string_view> table;
  for (const auto& column : pdm::columns::PATENT_COLUMNS) table.insert(column.name);
  EXPECT_EQ(exported, table);
  EXPECT_EQ(names[8], "family");
  EXPECT_EQ(names.back(), "figures");
}

TEST(RecordColumnCells, MembersByKindAndTheEmptyForms) {
  using Json = nlohmann::ordered_json;
  // One record with members of the expected types, one with wrong types, one that is no object and
  // one that is null. The last three must all give the empty form of the kind asked for.
  std::vector<store::exporter::Record> records = {
      {"W1", Json::parse(R"({"title":"T","is_oa":true,"authors":[{"z":1,"a":2}],"fwci":1.5})")},
      {"W2", Json::parse(R"({"title":5,"is_oa":"yes"})")},
      {"W3", Json::parse(R"(["not", "an", "object"])")},
      {"W4", Json()},
  };
  using pdm::ValueKind;
  // The empty form of text is a quoted empty string, while booleans and numbers use null and lists
  // use []. The number 5 is not turned into text.
  EXPECT_EQ(store::exporter::record_column_cells(records, "title", ValueKind::kText),
            (std::vector<std::string>{R"("T")", R"("")", R"("")", R"("")"}));
  EXPECT_EQ(store::exporter::record_column_cells(records, "is_oa", ValueKind::kBoolean),
            (std::vector<std::string>{"true", "null", "null", "null"}));
  // The record keeps z before a, but the cell has the keys sorted.
  EXPECT_EQ(store::exporter::record_column_cells(records, "authors", ValueKind::kList),
            (std::vector<std::string>{R"([{"a":2,"z":1}])", "[]", "[]", "[]"}));
  EXPECT_EQ(store::exporter::record_column_cells(records, "fwci", ValueKind::kNumber),
            (std::vector<std::string>{"1.5", "null", "null", "null"}));
  // No record has this member, so even the well-formed first one gives the empty form.
  EXPECT_EQ(store::exporter::record_column_cells(records, "topics", ValueKind::kJson),
            (std::vector<std::string>{"[]", "[]", "[]", "[]"}));
}

}  // namespace
