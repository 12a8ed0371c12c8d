// The Markdown stage's loggers, made once on first use.
#include "folioscan/markdown/markdown_log.h"

#include "folioscan/extractor/extraction_log.h"

namespace folioscan::markdown::log {

// Four accessors each hold their logger handle in a function-local static, so concurrent first
// calls still run make once, and later calls only dereference the handle; the name passed to make
// is fixed there.
spdlog::logger& markdown() {
  static auto l = extractor::log::make("folioscan::markdown");
  return *l;
}
spdlog::logger& convert() {
  static auto l = extractor::log::make("folioscan::markdown::convert");
  return *l;
}
spdlog::logger& heading() {
  static auto l = extractor::log::make("folioscan::markdown::heading");
  return *l;
}
spdlog::logger& analysis() {
  static auto l = extractor::log::make("folioscan::markdown::analysis");
  return *l;
}

}  // namespace folioscan::markdown::log
