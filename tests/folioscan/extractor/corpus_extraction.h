// A corpus PDF opened and its text extracted for a test that walks the corpus. A
// file that does not read fails the test, unless it is one of the files kept as no
// readable PDF, which must fail to read: a walk that passed over what it could not
// read would pass a broken reader.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/pdf/corpus_dir.h"
#include "folioscan/pdf/document.h"

namespace folioscan::testing {

struct CorpusExtraction {
  pdf::Document doc;
  std::vector<pdf::Page> pages;
  extractor::DocumentExtraction extraction;
};

// `file` opened, its pages listed and its text extracted with `options`; none when
// any step fails, which fails the test unless `file` is no readable PDF by design.
// A file listed so that reads all through fails the test too.
inline std::optional<CorpusExtraction> extract_corpus_pdf(const std::filesystem::path& file,
                                                          const extractor::DriverOptions& options = {}) {
  const bool unreadable = is_unreadable_by_design(file);
  auto doc = pdf::Document::open_file(file);
  if (!doc.ok()) {
    EXPECT_TRUE(unreadable) << file << " does not open: " << doc.error().message;
    return std::nullopt;
  }
  auto pages = doc->pages();
  if (!pages.ok()) {
    EXPECT_TRUE(unreadable) << file << " has no page list: " << pages.error().message;
    return std::nullopt;
  }
  const auto maps = fonts::tounicode::scan_document_char_maps(*doc);
  auto extraction = extractor::extract_page_text(*doc, maps, options);
  if (!extraction.ok()) {
    EXPECT_TRUE(unreadable) << file << " does not extract: " << extraction.error().message;
    return std::nullopt;
  }
  EXPECT_FALSE(unreadable) << file << " reads, though kept as no readable PDF";
  return CorpusExtraction{std::move(doc).value(), std::move(pages).value(), std::move(extraction).value()};
}

}  // namespace folioscan::testing
