// The opening steps the page-reading subcommands share: open the file, check
// the wanted pages exist, extract them (other pages as context) with the
// table detectors that clear table rules of their underline marks.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "folioscan/extractor/document_extraction.h"
#include "folioscan/pdf/document.h"

namespace folioscan::cli {

struct DocumentInput {
  pdf::Document doc;
  std::vector<pdf::Page> pages;
  extractor::DocumentExtraction extraction;
};

// None after printing "folioscan COMMAND: FILE: reason" to stderr.
std::optional<DocumentInput> load_document(const char* command, const char* file,
                                           const std::optional<std::set<std::uint32_t>>& pages_wanted,
                                           const extractor::ExtractionOptions& extraction);

}  // namespace folioscan::cli
