#include "folioscan/markdown/convert/marker_lines.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/markdown/classify/classify.h"

namespace folioscan::markdown::convert {
namespace {

namespace chars = extractor::chars;

// A bullet or check box, or a dash as a list's marker (a marker glyph only
// beside the text it marks: alone on a line of prose a dash is a dash).
bool lone_marker(const layout::TextLine& line) {
  if (line.items.size() != 1) return false;
  const std::string_view t = chars::trim(line.items.front().text);
  return classify::is_marker_glyph(t) || t == "-" || t == "\u2013" || t == "*";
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

// The marker takes the size of the text it marks: a bullet drawn smaller
// does not set its line's size.
// Its text ends in a space, as a marker's does before the words it marks.
void put_marker_first(common::TextItem marker, layout::TextLine& text) {
  marker.font_size = text.items.front().font_size;
  marker.text = std::string(chars::trim(marker.text)) + " ";
  text.items.insert(text.items.begin(), std::move(marker));
}

}  // namespace

std::vector<layout::TextLine> join_marker_lines(std::vector<layout::TextLine> lines) {
  std::vector<layout::TextLine> out;
  out.reserve(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    layout::TextLine& line = lines[i];
    if (lone_marker(line) && i + 1 < lines.size() && marks(line, lines[i + 1])) {
      put_marker_first(std::move(line.items.front()), lines[i + 1]);
      continue;  // the marked line, now with its marker, comes next
    }
    if (lone_marker(line) && !out.empty() && marks(line, out.back())) {
      put_marker_first(std::move(line.items.front()), out.back());
      continue;
    }
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace folioscan::markdown::convert
