// A real OCR engine's output: a typeset page is rendered to an image and
// given to tesseract, which writes a PDF of the page image under its
// recognised words in render mode 3. The page summary must call that an
// invisible text layer, and the typeset original not.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "folioscan/detector/page_content_summary.h"
#include "folioscan/pdf/typeset.h"

namespace folioscan::detector::content_scan {
namespace {

namespace fs = std::filesystem;

// The page rendered at 100 dpi and recognised by tesseract, as PDF bytes.
std::optional<std::string> ocr_pdf(const std::string& pdf) {
  std::random_device rd;
  const fs::path dir = fs::temp_directory_path() /
                       ("folioscan-ocr-" + std::to_string(rd()) + "-" +
                        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(dir);
  std::ofstream(dir / "in.pdf", std::ios::binary) << pdf;
  const std::string cmd = "cd '" + dir.string() +
                          "' && pdftoppm -r 100 -png -singlefile in.pdf page >/dev/null 2>&1"
                          " && OMP_THREAD_LIMIT=1 tesseract page.png out -l eng pdf >/dev/null 2>&1";
  std::optional<std::string> bytes;
  if (std::system(cmd.c_str()) == 0) {
    std::ifstream in(dir / "out.pdf", std::ios::binary);
    bytes.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (bytes && bytes->empty()) bytes.reset();
  return bytes;
}

detector::PageContentSummary first_page_summary(const std::string& bytes) {
  auto doc = pdf::Document::open_bytes(bytes);
  EXPECT_TRUE(doc.ok());
  if (!doc.ok()) return {};
  auto pages = doc->pages();
  EXPECT_TRUE(pages.ok() && !pages->empty());
  if (!pages.ok() || pages->empty()) return {};
  ShownBytes shown;
  FontNames fonts;
  return detector::page_content_summary(*doc, pages->front().id, shown, fonts);
}

TEST(OcrTextLayer, TesseractOutputIsAnInvisibleLayer) {
  FOLIOSCAN_NEEDS_TOOL("pdflatex");
  FOLIOSCAN_NEEDS_TOOL("pdftoppm");
  FOLIOSCAN_NEEDS_TOOL("tesseract");
  const auto typeset = testing::typeset_latex(
      "\\documentclass{article}\\pagestyle{empty}\\begin{document}\\Large The quick brown fox jumps over the "
      "lazy dog. Scanned pages carry the words an engine recognised, drawn invisibly over the page image."
      "\\end{document}");
  ASSERT_TRUE(typeset) << "the page did not typeset";
  const auto original = first_page_summary(*typeset);
  EXPECT_GT(original.text_shows, 0u);
  EXPECT_EQ(original.invisible_shows, 0u);
  EXPECT_FALSE(original.invisible_text_layer);

  const auto ocr = ocr_pdf(*typeset);
  ASSERT_TRUE(ocr) << "pdftoppm and tesseract made no PDF of the page";
  const auto s = first_page_summary(*ocr);
  EXPECT_GT(s.text_shows, 0u);
  EXPECT_EQ(s.invisible_shows, s.text_shows);
  EXPECT_TRUE(s.image_visible);
  EXPECT_TRUE(s.covered);
  EXPECT_FALSE(s.truncated);
  EXPECT_TRUE(s.invisible_text_layer);
}

}  // namespace
}  // namespace folioscan::detector::content_scan
