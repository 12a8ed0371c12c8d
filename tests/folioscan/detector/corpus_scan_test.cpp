// Every page of the shared corpus scans within its limits (never a crash or a
// hang). The corpus lives beside the repository (../shared/corpus) or where
// FOLIOSCAN_CORPUS says; the test is skipped without it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "folioscan/detector/page_content_summary.h"
#include "folioscan/pdf/corpus_dir.h"

namespace folioscan::detector::content_scan {
namespace {

namespace fs = std::filesystem;

using folioscan::testing::corpus_dir;

TEST(CorpusScanTest, EveryPageScansWithinItsLimits) {
  const fs::path dir = corpus_dir();
  if (!fs::is_directory(dir)) GTEST_SKIP() << "no corpus at " << dir;
  std::size_t pages_scanned = 0;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().extension() != ".pdf") continue;
    SCOPED_TRACE(e.path().string());
    auto doc = pdf::Document::open_file(e.path());
    if (!doc.ok()) continue;
    auto pages = doc->pages();
    if (!pages.ok()) continue;
    for (const auto& page : *pages) {
      ShownBytes shown;
      FontNames fonts;
      const auto s = extractor::page_content_summary(*doc, page.id, shown, fonts);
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
