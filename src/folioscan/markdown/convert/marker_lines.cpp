#include "folioscan/markdown/convert/marker_lines.h"

#include <cmath>
#include <utility>

#include "folioscan/markdown/classify/classify.h"

namespace folioscan::markdown::convert {
namespace {

bool lone_marker(const layout::TextLine& line) {
  return line.items.size() == 1 && classify::is_marker_glyph(line.items.front().text);
}

// `text` is the line the marker line `marker` stands before.
bool marks(const layout::TextLine& marker, const layout::TextLine& text) {
  if (text.items.empty() || text.page != marker.page || lone_marker(text)) return false;
  const common::TextItem& m = marker.items.front();
  const common::TextItem& first = text.items.front();
  const float size = first.font_size;
  if (!(size > 0) || !(std::fabs(marker.y - text.y) <= kMarkerRaiseShare * size)) return false;
  const float gap = first.x - (m.x + std::max(m.width, 0.0f));
  return gap >= 0 && gap <= kMarkerGapSizes * size;
}

}  // namespace

std::vector<layout::TextLine> join_marker_lines(std::vector<layout::TextLine> lines) {
  std::vector<layout::TextLine> out;
  out.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    layout::TextLine& line = lines[i];
    if (lone_marker(line) && i + 1 < lines.size() && marks(line, lines[i + 1])) {
      layout::TextLine& text = lines[i + 1];
      text.items.insert(text.items.begin(), std::move(line.items.front()));
      continue;  // the marked line, now with its marker, comes next
    }
    if (lone_marker(line) && !out.empty() && marks(line, out.back())) {
      out.back().items.insert(out.back().items.begin(), std::move(line.items.front()));
      continue;
    }
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace folioscan::markdown::convert
