// Text spans the interface already holds for one page (from its own PDF text
// layer or from text recognition), read from the command's JSON and turned
// into the converter's text items.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "folioscan/common/text_item.h"

namespace commands::pdf_markdown {

struct MarkdownSpanIn {
  std::string text;
  double x = 0, y = 0, width = 0, height = 0;  // y: top edge, measured down from the page top
  std::optional<double> baseline;              // measured down from the page top
  std::optional<double> font_height;
};

// An object with "text", "x", "y", "width", "height" and optional "baseline"
// and "fontHeight", or an array of those seven values in that order. The
// error names what is wrong with which span.
base::Result<std::vector<MarkdownSpanIn>, std::string> read_spans(const nlohmann::ordered_json& spans);

// Into the converter's bottom-up page space: y is the baseline's distance
// from the page bottom, the span's bottom edge standing in for a missing
// baseline.
folioscan::common::TextItem span_to_text_item(const MarkdownSpanIn& span, double page_height);

}  // namespace commands::pdf_markdown
