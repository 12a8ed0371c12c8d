// The arguments of `local_markdown_from_spans` as the interface sends them: a
// JSON object with "pageHeight" and "spans" (each span an object or an array),
// read by the command's span reader and converted to Markdown.
//
// Property: the Markdown is UTF-8 whenever every span text was (the JSON reader
// only gives UTF-8 strings).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/json_value_reader.h"
#include "base/text/utf8.h"
#include "commands/pdf_markdown/markdown_tasks.h"
#include "commands/pdf_markdown/span_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto call = base::json::read_json_value(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!call.ok() || !call->is_object()) return 0;
  auto height = call->find("pageHeight");
  auto spans_json = call->find("spans");
  if (height == call->end() || !height->is_number() || spans_json == call->end()) return 0;
  auto spans = commands::pdf_markdown::read_spans(*spans_json);
  if (!spans.ok()) return 0;
  auto markdown = commands::pdf_markdown::spans_markdown_task(*spans, height->get<double>());
  if (markdown.ok() && !base::text::is_valid_utf8(*markdown)) std::abort();
  return 0;
}
