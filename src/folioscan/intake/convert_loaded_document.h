// The converter's entry on a loaded document: the whole document is
// extracted and analysed once (fonts, text items, the layout's page analysis,
// chart regions, the body font size), then every selected page is rendered to
// Markdown on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "folioscan/pdf/document.h"

namespace folioscan::intake {

struct PageMarkdown {
  std::uint32_t index = 0;  // page index, from 0
  std::string markdown;
};

struct ConversionResult {
  std::vector<PageMarkdown> pages;  // in selection order
};

// Called after each selected page with the number done and the total.
using ConversionProgress = std::function<void(std::size_t done, std::size_t total)>;

struct ConversionSwitches {
  // Read the document's structure tree: its tables go first in each page's
  // table cascade, and the structure types of its marked content steer line
  // conversion. Off, the tree is never read.
  bool tagged = false;
};

// `selection` holds page indices (from 0); none converts every page. Indices
// past the last page give an empty page. Fails with the error of the
// extraction of a selected page (or of any page without a selection).
base::Result<ConversionResult, std::string> convert_loaded_document(
    const pdf::Document& doc, std::uint32_t page_count, const std::optional<std::vector<std::uint32_t>>& selection,
    const ConversionProgress& progress = {}, const ConversionSwitches& switches = {});

}  // namespace folioscan::intake
