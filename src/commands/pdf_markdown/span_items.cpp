// Reading spans and making text items of them.
#include "commands/pdf_markdown/span_items.h"

#include <fmt/format.h>

namespace pdf_markdown {
namespace {

using Json = nlohmann::ordered_json;

base::Result<double, std::string> number_at(const Json& v, std::string_view what) {
  if (!v.is_number()) return base::Err(fmt::format("`{}` is not a number", what));
  return v.get<double>();
}

base::Result<std::optional<double>, std::string> optional_number_at(const Json* v, std::string_view what) {
  if (!v || v->is_null()) return std::optional<double>();
  TRY_ASSIGN(double n, number_at(*v, what));
  return std::optional<double>(n);
}

base::Result<MarkdownSpanIn, std::string> read_span(const Json& s) {
  static constexpr const char* kKeys[] = {"text", "x", "y", "width", "height", "baseline", "fontHeight"};
  const auto field = [&](std::size_t i) -> const Json* {
    if (s.is_array()) return i < s.size() ? &s[i] : nullptr;
    const auto it = s.find(kKeys[i]);
    return it == s.end() ? nullptr : &*it;
  };
  if (!s.is_object() && !s.is_array()) return base::Err(std::string("a span is an object or an array"));
  MarkdownSpanIn span;
  const Json* text = field(0);
  if (!text || !text->is_string()) return base::Err(std::string("`text` is missing or not a string"));
  span.text = text->get<std::string>();
  double* required[] = {&span.x, &span.y, &span.width, &span.height};
  for (std::size_t i = 1; i <= 4; ++i) {
    const Json* v = field(i);
    if (!v) return base::Err(fmt::format("`{}` is missing", kKeys[i]));
    TRY_ASSIGN(*required[i - 1], number_at(*v, kKeys[i]));
  }
  TRY_ASSIGN(span.baseline, optional_number_at(field(5), kKeys[5]));
  TRY_ASSIGN(span.font_height, optional_number_at(field(6), kKeys[6]));
  return span;
}

}  // namespace

base::Result<std::vector<MarkdownSpanIn>, std::string> read_spans(const Json& spans) {
  if (!spans.is_array()) return base::Err(std::string("expected a list of spans"));
  std::vector<MarkdownSpanIn> out;
  out.reserve(spans.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    auto span = read_span(spans[i]);
    if (!span.ok()) return base::Err(fmt::format("span {}: {}", i, span.error()));
    out.push_back(std::move(span).value());
  }
  return out;
}

folioscan::extractor::TextItem span_to_text_item(const MarkdownSpanIn& span, double page_height) {
  folioscan::extractor::TextItem item;
  item.text = span.text;
  item.x = static_cast<float>(span.x);
  item.y = static_cast<float>(span.baseline ? page_height - *span.baseline : page_height - (span.y + span.height));
  item.width = static_cast<float>(span.width);
  item.height = static_cast<float>(span.font_height.value_or(span.height));
  item.font_size = item.height;
  item.page = 1;
  // A plain run: measured, pitch undetermined, no bold evidence.
  item.measured_width = true;
  item.monospace = folioscan::extractor::kPitchUndetermined;
  item.bold_evidence = folioscan::extractor::kNoBoldEvidence;
  return item;
}

}  // namespace pdf_markdown
