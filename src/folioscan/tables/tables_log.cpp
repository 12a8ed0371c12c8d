// The table stage's loggers, made once on first use.
#include "folioscan/tables/tables_log.h"

#include "folioscan/extractor/extraction_log.h"

namespace folioscan::tables::log {

// The function-local static is initialised by the first call, with concurrent first callers
// waiting for it; later calls reuse the same logger without making another.
spdlog::logger& tables() {
  static auto l = extractor::log::make("folioscan::tables");
  return *l;
}
spdlog::logger& detect_heuristic() {
  static auto l = extractor::log::make("folioscan::tables::detect_heuristic");
  return *l;
}
spdlog::logger& grid() {
  static auto l = extractor::log::make("folioscan::tables::grid");
  return *l;
}
spdlog::logger& detect_struct() {
  static auto l = extractor::log::make("folioscan::tables::detect_struct");
  return *l;
}

}  // namespace folioscan::tables::log
