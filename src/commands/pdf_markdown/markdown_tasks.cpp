// Conversion of stored PDF bytes and of interface spans, each guarded.
#include "commands/pdf_markdown/markdown_tasks.h"

#include <algorithm>

#include <fmt/format.h>

#include "folioscan/intake/convert_pdf_bytes.h"
#include "folioscan/markdown/markdown_types.h"
#include "folioscan/markdown/render_pages.h"

namespace commands::pdf_markdown {

// The ordered JSON type keeps keys in the order they are inserted here. No pages gives an empty
// "pages" array, not null.
nlohmann::ordered_json pages_to_json(const std::vector<PdfPageMarkdown>& pages) {
  auto list = nlohmann::ordered_json::array();
  for (const auto& p : pages) {
    nlohmann::ordered_json page;
    page["page"] = p.page;
    page["markdown"] = p.markdown;
    page["needsOcr"] = p.needs_ocr;
    list.push_back(std::move(page));
  }
  nlohmann::ordered_json out;
  out["pages"] = std::move(list);
  return out;
}

// An exception_ptr cannot be inspected directly, so the failure is thrown again and sorted by
// type. A null pointer throws nothing and, like a type not listed here, falls through to the last
// return.
std::string panic_message(const std::exception_ptr& failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (const std::string& s) {
    return s;
  } catch (const char* s) {
    return s;
  } catch (...) {
  }
  return "unknown panic";
}

base::Result<std::vector<PdfPageMarkdown>, std::string> pages_markdown_task(
    std::string_view bytes, const std::optional<std::vector<std::uint32_t>>& pages) {
  // No list stays nullopt, while an empty list is passed on as an empty selection; the two are
  // kept apart for the converter.
  std::optional<std::vector<std::uint32_t>> selection;
  if (pages) {
    selection.emplace();
    selection->reserve(pages->size());
    // The converter counts pages from 0, so 5 becomes 4. Zero is kept as it is, because 0 - 1 in
    // 32 unsigned bits would wrap to 4294967295.
    for (const auto p : *pages) selection->push_back(p == 0 ? 0 : p - 1);
  }
  try {
    auto converted = folioscan::convert_pdf_bytes(bytes, selection);
    // A failure the converter returns is marked "folioscan: ", one it throws "folioscan panic: ",
    // so the two can be told apart in the error text.
    if (!converted.ok()) return base::Err(fmt::format("folioscan: {}", converted.error().fmt()));
    std::vector<PdfPageMarkdown> out;
    out.reserve(converted.value().pages.size());
    // Turns the converter's index back into a page number, 4 into 5. The index is widened before 1
    // is added; adding first would wrap 4294967295 to 0. The Markdown is moved out of the records,
    // which are not read again.
    for (auto& record : converted.value().pages)
      out.push_back({std::uint64_t{record.page_index} + 1, std::move(record.markdown), record.needs_ocr});
    return out;
  } catch (...) {
    return base::Err(fmt::format("folioscan panic: {}", panic_message(std::current_exception())));
  }
}

// Turns the spans into text items, takes their median font size and renders with options derived
// from it. The page height goes into the conversion of each span.
base::Result<std::string, std::string> spans_markdown_task(const std::vector<MarkdownSpanIn>& spans,
                                                           double page_height) {
  try {
    std::vector<folioscan::common::TextItem> items;
    items.reserve(spans.size());
    for (const auto& span : spans) items.push_back(span_to_text_item(span, page_height));
    // No sizes, nothing to render: an empty page.
    const auto median = folioscan::markdown::median_font_size(items);
    if (!median) return std::string();
    // The items are moved away here, so the median has to be taken before this call.
    return folioscan::markdown::render_items(std::move(items), folioscan::markdown::spans_markdown_options(*median), {});
  } catch (...) {
    return base::Err(fmt::format("folioscan panic: {}", panic_message(std::current_exception())));
  }
}

}  // namespace commands::pdf_markdown
