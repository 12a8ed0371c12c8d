// Every PDF of the shared corpus either extracts or fails with a clear error
// (never a crash or a hang). The corpus lives beside the repository
// (../shared/corpus) or where FOLIOSCAN_CORPUS says; the test is skipped
// without it.
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/corpus_dir.h"

namespace folioscan::extractor {
namespace {

namespace fs = std::filesystem;

using folioscan::testing::corpus_dir;

TEST(CorpusTest, EveryPdfExtractsOrFailsClearly) {
  const fs::path dir = corpus_dir();
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".pdf") files.push_back(e.path());
  ASSERT_FALSE(files.empty());
  std::size_t extracted = 0;
  for (const auto& f : files) {
    SCOPED_TRACE(f.string());
    auto doc = pdf::Document::open_file(f);
    if (!doc.ok()) {
      EXPECT_FALSE(doc.error().message.empty());
      continue;
    }
    auto maps = tounicode::scan_document_char_maps(*doc);
    auto r = extract_page_text(*doc, maps, DriverOptions{});
    if (!r.ok()) {
      EXPECT_FALSE(r.error().empty());
      continue;
    }
    for (const auto& it : r->items) EXPECT_GE(it.page, 1u);
    ++extracted;
  }
  EXPECT_GT(extracted, files.size() / 2);
}

TEST(CorpusTest, CompositeFontWithALetterAtCid32KeepsItsSpaces) {
  // CID 32 of this subset font is "%"; its width made every word gap look too narrow.
  const fs::path file = corpus_dir() / "misc" / "pdfplumber_issue-598-example.pdf";
  if (!fs::is_regular_file(file)) GTEST_SKIP() << "no corpus file " << file;
  auto doc = pdf::Document::open_file(file);
  ASSERT_TRUE(doc.ok());
  auto maps = tounicode::scan_document_char_maps(*doc);
  auto r = extract_page_text(*doc, maps, DriverOptions{});
  ASSERT_TRUE(r.ok());
  std::vector<std::string> texts;
  for (const auto& it : r->items)
    if (it.page == 1) texts.push_back(it.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "What is Earth Science?"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Nature of Science"), texts.end());
}

}  // namespace
}  // namespace folioscan::extractor
