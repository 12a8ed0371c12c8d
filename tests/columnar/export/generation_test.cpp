// Local generations written from patent rows and from records: the entries and their
// lines, the records, promotion and collection, and ids that would split a line.
#include <gtest/gtest.h>

#include "columnar/export/generation_reader.h"
#include "columnar/export/generation_writer.h"
#include "columnar/record_files.h"
#include "store/support/temp_dir.h"

namespace {

using namespace columnar::exporter;
using namespace store::exporter;
using store::testing::line_count;
using store::testing::read_generation;
namespace fs = std::filesystem;
namespace pdm = patent_document_model;

// Writes generations straight from lists of ids or records, with no server, and reads them back
// inflated. Each entry of a generation holds one line per row, so the rows line up across entries
// by line number. The tests look at that alignment, at how blanks are written, at which
// generations remain after a new version, and at the compression below it all.
TEST(LocalGeneration, PatentRowsWithoutDocumentsAndAnIdThatWouldSplitALine) {
  store::testing::TempDir dir;
  fs::create_directories(dir / "patents");
  // An id with a line break would add a line to the index and shift the rows after it, so that row
  // is left out of each entry.
  std::vector<std::string> numbers = {"A", "bad\nid", "B"};
  ASSERT_TRUE(write_patent_generation({dir / "columnar", "db", 1, nullptr}, numbers, dir / "patents").ok());
  std::vector<std::string> order;
  auto entries = read_generation(columnar::generation_dir(dir / "columnar", "db", 1), &order);
  ASSERT_EQ(order.size(), 23u);
  EXPECT_EQ(order.front(), "index");
  EXPECT_EQ(order[1], "publication_number");
  EXPECT_EQ(entries["index"], "A\nB");
  // Here the ids are JSON strings in quotes, while the index holds them bare.
  EXPECT_EQ(entries["publication_number"], "\"A\"\n\"B\"");
  for (const auto& [name, text] : entries) {
    if (name != "index" && name != "publication_number") {
      // The patents folder is empty, so both rows lack a document and hold null in the other
      // columns.
      EXPECT_EQ(text, "null\nnull") << name;
    }
  }
  EXPECT_EQ(*columnar::read_db_state(dir / "columnar", "db"), (columnar::DbState{1, std::nullopt}));
}

TEST(LocalGeneration, RecordGenerationsHoldTheKindsTables) {
  store::testing::TempDir dir;
  std::vector<Record> papers = {{"p1", {{"title", "One"}, {"is_oa", true}}}, {"p2", nlohmann::ordered_json()}};
  ASSERT_TRUE(write_records_generation({dir.path(), "D_paper", 3, nullptr}, pdm::DocumentKind::kPaper, papers).ok());
  auto paper = read_generation(dir / "D_paper/3");
  EXPECT_EQ(paper.size(), 23u);
  EXPECT_EQ(paper["index"], "p1\np2");
  // The second record is null, and its blank depends on the column: an empty string for title,
  // null for is_oa, an empty list for authors.
  EXPECT_EQ(paper["title"], "\"One\"\n\"\"");
  EXPECT_EQ(paper["is_oa"], "true\nnull");
  EXPECT_EQ(paper["authors"], "[]\n[]");

  // With no records the full set of entries is still written, each of them empty.
  ASSERT_TRUE(write_records_generation({dir.path(), "D_standard", 1, nullptr}, pdm::DocumentKind::kStandard, {}).ok());
  auto standard = read_generation(dir / "D_standard/1");
  EXPECT_EQ(standard.size(), 24u);
  for (const auto& [name, text] : standard) EXPECT_EQ(text, "") << name;
}

TEST(LocalGeneration, EachNewVersionBecomesCurrentAndOlderOnesGo) {
  store::testing::TempDir dir;
  for (std::int64_t v : {1, 2, 3}) {
    ASSERT_TRUE(write_records_generation({dir.path(), "D_paper", v, nullptr}, pdm::DocumentKind::kPaper, {}).ok());
  }
  // Version 3 is current and 2 previous; 1 was removed when 3 took over.
  EXPECT_EQ(*columnar::read_db_state(dir.path(), "D_paper"), (columnar::DbState{3, 2}));
  EXPECT_FALSE(fs::exists(dir / "D_paper/1"));
  // Writing a version again rewrites it and leaves the state as it is.
  ASSERT_TRUE(write_records_generation({dir.path(), "D_paper", 3, nullptr}, pdm::DocumentKind::kPaper, {}).ok());
  EXPECT_EQ(*columnar::read_db_state(dir.path(), "D_paper"), (columnar::DbState{3, 2}));
}

TEST(LocalGeneration, CompressionIsOneZlibStreamOfTheText) {
  const std::string text = "a\nb\nc";
  auto compressed = zlib_compress({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  ASSERT_TRUE(compressed.ok());
  EXPECT_EQ(columnar::testing::inflate_all(std::string(compressed->begin(), compressed->end())), text);
  StreamingDeflater pieces;
  // A thousand pieces of four bytes must come out as one stream of 4000 bytes; without a line
  // break that is one line.
  for (int i = 0; i < 1000; ++i) pieces.append("row ");
  auto joined = pieces.finish();
  ASSERT_TRUE(joined.ok());
  EXPECT_EQ(line_count(columnar::testing::inflate_all(std::string(joined->begin(), joined->end()))), 1u);
  EXPECT_EQ(columnar::testing::inflate_all(std::string(joined->begin(), joined->end())).size(), 4000u);
}

}  // namespace
