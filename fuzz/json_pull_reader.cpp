// The strict JSON pull reader on arbitrary bytes: a whole document as a value, and
// the same text walked by skipping, must agree on whether it is valid.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/json_value_reader.h"
#include "base/json/pull_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = base::json::read_json_value(text);
  base::json::PullReader reader(text);
  auto skipped = reader.skip_value();
  bool skip_ok = skipped.ok() && reader.finish().ok();
  // A value the reader accepted whole must also be skippable whole.
  if (value.ok() && !skip_ok) std::abort();
  if (value.ok()) {
    auto again = base::json::read_json_value(value->dump());
    if (!again.ok()) std::abort();
  }
  return 0;
}
