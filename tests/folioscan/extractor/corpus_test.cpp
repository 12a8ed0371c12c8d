// Every PDF of the shared corpus extracts, except the files that are no readable
// PDF by design, which fail with a clear error (never a crash or a hang).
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
  ASSERT_TRUE(folioscan::testing::corpus_has_pdfs());
  for (const auto& f : folioscan::testing::corpus_pdfs()) {
    SCOPED_TRACE(f.string());
    const bool unreadable = folioscan::testing::is_unreadable_by_design(f);
    auto doc = pdf::Document::open_file(f);
    if (!doc.ok()) {
      EXPECT_TRUE(unreadable) << doc.error().message;
      EXPECT_FALSE(doc.error().message.empty());
      continue;
    }
    auto maps = fonts::tounicode::scan_document_char_maps(*doc);
    auto r = extract_page_text(*doc, maps, DriverOptions{});
    if (!r.ok()) {
      EXPECT_TRUE(unreadable) << r.error().message;
      EXPECT_FALSE(r.error().message.empty());
      continue;
    }
    EXPECT_FALSE(unreadable) << "extracts, though listed as no readable PDF";
    EXPECT_NE(r->items.empty(), !folioscan::testing::has_no_text(f)) << r->items.size() << " items";
    for (const auto& it : r->items) EXPECT_GE(it.page, 1u);
  }
}

TEST(CorpusTest, CompositeFontWithALetterAtCid32KeepsItsSpaces) {
  // CID 32 of this subset font is "%"; its width made every word gap look too narrow.
  ASSERT_TRUE(folioscan::testing::corpus_has("misc/pdfplumber_issue-598-example.pdf"));
  const fs::path file = corpus_dir() / "misc" / "pdfplumber_issue-598-example.pdf";
  auto doc = pdf::Document::open_file(file);
  ASSERT_TRUE(doc.ok());
  auto maps = fonts::tounicode::scan_document_char_maps(*doc);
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
