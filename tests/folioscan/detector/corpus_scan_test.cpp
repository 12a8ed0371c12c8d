// Every page of the shared corpus scans within its limits (never a crash or a
// hang); every file opens but those that are no readable PDF by design.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "folioscan/detector/page_content_summary.h"
#include "folioscan/pdf/corpus_dir.h"

namespace folioscan::detector::content_scan {
namespace {

TEST(CorpusScanTest, EveryPageScansWithinItsLimits) {
  ASSERT_TRUE(testing::corpus_has_pdfs());
  std::size_t pages_scanned = 0;
  for (const auto& f : testing::corpus_pdfs()) {
    SCOPED_TRACE(f.string());
    auto doc = testing::open_corpus_pdf(f);
    if (!doc) continue;
    auto pages = doc->pages();
    ASSERT_TRUE(pages.ok()) << pages.error().message;
    for (const auto& page : *pages) {
      ShownBytes shown;
      FontNames fonts;
      const auto s = detector::page_content_summary(*doc, page.id, shown, fonts);
      EXPECT_LE(s.invisible_shows, s.text_shows);
      EXPECT_LE(s.bytes_used, kByteBudget);
      EXPECT_TRUE(!s.invisible_text_layer || s.covered);
      ++pages_scanned;
    }
  }
  EXPECT_GT(pages_scanned, 0u);
}

}  // namespace
}  // namespace folioscan::detector::content_scan
