// The layout loggers, made once on first use.
#include "folioscan/layout/layout_log.h"

#include "folioscan/extractor/extraction_log.h"

namespace folioscan::layout::log {

spdlog::logger& layout() {
  static auto l = extractor::log::make("folioscan::extractor::layout");
  return *l;
}
spdlog::logger& reading_order() {
  static auto l = extractor::log::make("folioscan::extractor::reading_order");
  return *l;
}

}  // namespace folioscan::layout::log
