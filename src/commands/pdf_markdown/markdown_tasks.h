// The blocking-pool bodies of the two PDF-to-Markdown commands. Each runs the
// converter under a guard, so whatever the converter throws becomes an error
// text ("folioscan panic: ...") rather than ending the task.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "commands/pdf_markdown/span_items.h"

namespace commands::pdf_markdown {

struct PdfPageMarkdown {
  std::uint64_t page = 0;  // from 1; 64 bits so the largest index does not wrap to 0
  std::string markdown;
  bool needs_ocr = false;
};

// {"pages":[{"page","markdown","needsOcr"}...]}
nlohmann::ordered_json pages_to_json(const std::vector<PdfPageMarkdown>& pages);

// Page numbers from 1; 0 and 1 both mean the first page.
base::Result<std::vector<PdfPageMarkdown>, std::string> pages_markdown_task(
    std::string_view bytes, const std::optional<std::vector<std::uint32_t>>& pages);
base::Result<std::string, std::string> spans_markdown_task(const std::vector<MarkdownSpanIn>& spans,
                                                           double page_height);

// The text of a caught failure; "unknown panic" when it carries none.
std::string panic_message(const std::exception_ptr& failure);

}  // namespace commands::pdf_markdown
