// The furniture entry: picks the rule by page count and drops the marked
// lines, keeping every other line in its place.
#include "folioscan/markdown/furniture/furniture.h"
#include "folioscan/markdown/furniture/furniture_internal.h"

namespace folioscan::markdown::furniture {
namespace {

// From this many pages on, running headers show as repeats.
constexpr std::uint32_t kRepeatRulePages = 3;

}  // namespace

std::vector<TextLine> strip_page_furniture(std::vector<TextLine> lines, std::uint32_t last_page) {
  if (lines.empty()) return lines;
  std::unordered_set<std::size_t> removal;
  if (last_page >= kRepeatRulePages) {
    mark_repeated_texts(lines, last_page, removal);
  } else {
    mark_edge_blocks(lines, removal);
  }
  if (removal.empty()) return lines;
  std::vector<TextLine> kept;
  kept.reserve(lines.size() - removal.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!removal.count(i)) kept.push_back(std::move(lines[i]));
  }
  return kept;
}

}  // namespace folioscan::markdown::furniture
