// Where the corpus tests find the shared real PDFs: FOLIOSCAN_CORPUS when set,
// else ../shared/corpus beside the repository. A corpus test fails without its
// files: skipped, every corpus case would pass a run that checked nothing.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/pdf/document.h"

namespace folioscan::testing {

inline std::filesystem::path corpus_dir() {
  if (const char* env = std::getenv("FOLIOSCAN_CORPUS")) return env;
  return std::filesystem::path(VANTRELO_SOURCE_DIR) / ".." / "shared" / "corpus";
}

// The PDFs below `sub` of the corpus (all of it when empty), sorted.
inline std::vector<std::filesystem::path> corpus_pdfs(const std::filesystem::path& sub = {}) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(corpus_dir() / sub, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".pdf") out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

// `file` (a corpus path such as "misc/x.pdf") exists.
inline ::testing::AssertionResult corpus_has(const std::filesystem::path& file) {
  const auto path = corpus_dir() / file;
  if (std::filesystem::is_regular_file(path)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no corpus file " << path << " (FOLIOSCAN_CORPUS names the corpus)";
}

// The corpus holds PDFs below `sub`.
inline ::testing::AssertionResult corpus_has_pdfs(const std::filesystem::path& sub = {}) {
  if (!corpus_pdfs(sub).empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no corpus PDFs at " << corpus_dir() / sub
                                       << " (FOLIOSCAN_CORPUS names the corpus)";
}

// The corpus's own name of `pdf`: its path below the corpus folder.
inline std::string corpus_name(const std::filesystem::path& pdf) {
  return pdf.lexically_relative(corpus_dir()).generic_string();
}

// Whether `pdf` is one of the corpus files `names` (corpus paths).
inline bool is_one_of(const std::filesystem::path& pdf, std::initializer_list<std::string_view> names) {
  const std::string name = corpus_name(pdf);
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The corpus files that are no readable PDF: an empty file and one encrypted with a
// password. Every other file must open and extract; these must be refused.
inline bool is_unreadable_by_design(const std::filesystem::path& pdf) {
  return is_one_of(pdf, {"misc/pdfplumber_empty.pdf", "misc/pdfplumber_password-example.pdf"});
}

// The readable file that draws no text at all (one damaged page). Every other
// readable file gives text items.
inline bool has_no_text(const std::filesystem::path& pdf) {
  return is_one_of(pdf, {"misc/pdfplumber_issue-297-example.pdf"});
}

// The readable files every page of which is left for text recognition (scanned, an
// invisible text layer, garbled or no usable text), so they give no Markdown. Every
// other readable file gives Markdown.
inline bool needs_recognition_throughout(const std::filesystem::path& pdf) {
  return is_one_of(pdf, {"misc/pdfplumber_issue-203-decimalize.pdf", "misc/pdfplumber_issue-297-example.pdf",
                         "misc/pdfplumber_malformed-from-issue-932.pdf", "misc/pdfplumber_pr-136-example.pdf"});
}

// The corpus file `file` opened, or none; not opening fails the test unless the file
// is one of those above.
inline std::optional<pdf::Document> open_corpus_pdf(const std::filesystem::path& file) {
  auto doc = pdf::Document::open_file(file);
  if (doc.ok()) return std::move(doc).value();
  EXPECT_TRUE(is_unreadable_by_design(file)) << file << " does not open: " << doc.error().message;
  return std::nullopt;
}

}  // namespace folioscan::testing
