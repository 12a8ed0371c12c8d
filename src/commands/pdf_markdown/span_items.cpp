// Reading spans and making text items of them.
#include "commands/pdf_markdown/span_items.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>
#include <utility>

#include "base/json/record_reader.h"

namespace commands::pdf_markdown {

// Entry order matters because the array form is matched by position: ["Hi", 10, 20, 30, 12] fills
// text, x, y, width and height and leaves the last two empty. The spec is built once, on the first
// call.
const base::json::RecordSpec& json_record_spec(base::json::Tag<MarkdownSpanIn>) {
  namespace bj = base::json;
  static const bj::RecordSpec spec{"MarkdownSpanIn",
                                   {bj::required_field<&MarkdownSpanIn::text>("text"),
                                    bj::required_field<&MarkdownSpanIn::x>("x"),
                                    bj::required_field<&MarkdownSpanIn::y>("y"),
                                    bj::required_field<&MarkdownSpanIn::width>("width"),
                                    bj::required_field<&MarkdownSpanIn::height>("height"),
                                    // Defaulted rather than optional: the positional form may
                                    // end before them, and null still reads as none.
                                    bj::defaulted_field<&MarkdownSpanIn::baseline>("baseline"),
                                    bj::defaulted_field<&MarkdownSpanIn::font_height>("fontHeight")}};
  return spec;
}

namespace {

// The text items hold single precision; a larger magnitude would become
// infinity there and poison every position computed from it.
std::optional<std::string> single_precision_overflow(const MarkdownSpanIn& span) {
  // The four plain doubles are wrapped as optionals too, so one loop can test them alongside the
  // two that may be absent.
  const std::pair<const char*, std::optional<double>> numbers[] = {
      {"x", span.x},           {"y", span.y},
      {"width", span.width},   {"height", span.height},
      {"baseline", span.baseline}, {"fontHeight", span.font_height}};
  for (const auto& [key, value] : numbers) {
    // An absent value is skipped. The magnitude is compared, so -1e39 is refused like 1e39, while
    // the largest float itself (about 3.4e38) passes.
    if (value && std::fabs(*value) > std::numeric_limits<float>::max())
      return fmt::format("`{}` = {} is beyond the largest coordinate a text item can hold", key, *value);
  }
  return std::nullopt;
}

}  // namespace

// Reading stops at the first bad span, and its zero-based index goes into the error; the caller
// gets the full list or none of it. An empty array gives an empty list.
base::Result<std::vector<MarkdownSpanIn>, std::string> read_spans(const nlohmann::ordered_json& spans) {
  if (!spans.is_array())
    return base::Err(base::json::detail::value_type_error(spans, base::json::kExpectList).message);
  std::vector<MarkdownSpanIn> out;
  out.reserve(spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    auto span = base::json::read_from_value<MarkdownSpanIn>(spans[i]);
    if (!span.ok()) return base::Err(fmt::format("span {}: {}", i, span.error().to_string()));
    if (auto overflow = single_precision_overflow(span.value()))
      return base::Err(fmt::format("span {}: {}", i, *overflow));
    out.push_back(std::move(span).value());
  }
  return out;
}

folioscan::common::TextItem span_to_text_item(const MarkdownSpanIn& span, double page_height) {
  folioscan::common::TextItem item;
  item.text = span.text;
  item.x = static_cast<float>(span.x);
  // With a page height of 800, y 100 and height 12, a missing baseline gives 800 - 112 = 688; a
  // baseline of 110 gives 690. The subtraction runs in double and is narrowed last.
  item.y = static_cast<float>(span.baseline ? page_height - *span.baseline : page_height - (span.y + span.height));
  item.width = static_cast<float>(span.width);
  // The item's height is the font height when known, otherwise the box height, and the font size
  // below repeats it.
  item.height = static_cast<float>(span.font_height.value_or(span.height));
  item.font_size = item.height;
  item.page = 1;
  // A plain run: measured, pitch undetermined, no bold evidence.
  item.measured_width = true;
  item.monospace = folioscan::common::kPitchUndetermined;
  item.bold_evidence = folioscan::common::kNoBoldEvidence;
  return item;
}

}  // namespace commands::pdf_markdown
