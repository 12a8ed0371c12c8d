// Drawn list markers. A marker is judged against the line it would open:
// its size a fraction of the line's text, its middle at the height of the
// text's lower-case letters, a word space or two before the line's first
// word, and nothing of that row just left of it. A list has two items at
// least, their markers one above the other, each opening a run of words: a
// lone small square beside a word (a box of a form), or a chart's legend
// of keys before labels of a word or two, is left as it is.
#include "folioscan/markdown/drawn_markers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string_view>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/markdown/chart_regions.h"
#include "folioscan/markdown/convert/line_facts.h"

namespace folioscan::markdown {
namespace {

// The marker's side over the text's font size.
constexpr float kMinSideEms = 0.2f, kMaxSideEms = 0.75f;
// Its width over its height, either way.
constexpr float kMinSquareness = 0.7f;
// Its middle above the line's baseline, in ems.
constexpr float kMinRaiseEms = 0.05f, kMaxRaiseEms = 0.75f;
// The white from its right edge to the first word, in ems.
constexpr float kMinGapEms = 0.15f, kMaxGapEms = 2.5f;
// Text of the row ending within this of the marker's left edge runs on
// into it: the shape is inside a line, no marker.
constexpr float kClearLeftEms = 1.0f;
// Items within this share of the size of a baseline stand in its row.
constexpr float kRowSlackEms = 0.5f;
// The line a marker opens starts with this many words at least: a chart's
// legend sets a key of the same shape before a label of a word or two.
constexpr std::size_t kMinItemWords = 3;
// Markers of one list stand at one x within this.
constexpr float kMarkerAlign = 1.0f;
// No shape of a marker is larger than this, in points.
constexpr float kMaxMarkerSide = 12.0f;

struct Box {
  float x0, y0, w, h;
};

Box upright_box(const common::PageRect& r) {
  return {std::fmin(r.x, r.x + r.width), std::fmin(r.y, r.y + r.height), std::fabs(r.width), std::fabs(r.height)};
}

bool marker_shaped(const Box& b) {
  if (!(b.w > 0 && b.h > 0) || b.w > kMaxMarkerSide || b.h > kMaxMarkerSide) return false;
  return std::fmin(b.w, b.h) / std::fmax(b.w, b.h) >= kMinSquareness;
}

bool usable(const common::TextItem& it) {
  return is_text_kind(it) && std::isfinite(it.x) && std::isfinite(it.y) && it.font_size > 0 && it.rotation == 0 &&
         !extractor::chars::trim(it.text).empty();
}

// The item whose line the box opens, if any.
const common::TextItem* opened_line(const Box& b, const std::vector<const common::TextItem*>& page) {
  const float right = b.x0 + b.w, mid_y = b.y0 + b.h * 0.5f, side = std::fmax(b.w, b.h);
  const common::TextItem* best = nullptr;
  float best_gap = std::numeric_limits<float>::infinity();
  for (const common::TextItem* it : page) {
    const float em = it->font_size, gap = it->x - right, raise = mid_y - it->y;
    if (side < kMinSideEms * em || side > kMaxSideEms * em) continue;
    if (raise < kMinRaiseEms * em || raise > kMaxRaiseEms * em) continue;
    if (gap < kMinGapEms * em || gap > kMaxGapEms * em || gap >= best_gap) continue;
    best = it;
    best_gap = gap;
  }
  if (!best) return nullptr;
  const float em = best->font_size;
  // The row's words from the line's start: a line may come as several
  // items, split at its spaces.
  std::size_t words = 0;
  for (const common::TextItem* it : page) {
    if (std::fabs(it->y - best->y) > kRowSlackEms * em) continue;
    if (it->x >= best->x) words += convert::word_count(it->text);
    else if (it->x + it->width > b.x0 - kClearLeftEms * em) return nullptr;
  }
  return words >= kMinItemWords ? best : nullptr;
}

}  // namespace

std::size_t open_drawn_list_items(std::vector<common::TextItem>& items, const std::vector<common::PageRect>& rects) {
  std::map<std::uint32_t, std::vector<Box>> shapes;
  for (const auto& r : rects) {
    const Box b = upright_box(r);
    if (std::isfinite(b.x0) && std::isfinite(b.y0) && marker_shaped(b)) shapes[r.page].push_back(b);
  }
  if (shapes.empty()) return 0;
  std::map<std::uint32_t, std::vector<const common::TextItem*>> text;
  for (const auto& it : items)
    if (usable(it) && shapes.count(it.page)) text[it.page].push_back(&it);
  // The lines each page's markers open, with the marker's left edge.
  std::vector<std::pair<const common::TextItem*, float>> opened;
  for (const auto& [page, boxes] : shapes) {
    if (boxes.size() > kMaxDrawnMarkersPerPage) continue;
    const auto t = text.find(page);
    if (t == text.end()) continue;
    std::vector<std::pair<const common::TextItem*, float>> found;
    for (const Box& b : boxes) {
      const common::TextItem* line = opened_line(b, t->second);
      // A shape filled and stroked, or drawn twice, opens its line once.
      if (!line || std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.first == line; })) continue;
      found.emplace_back(line, b.x0);
    }
    for (const auto& f : found) {
      const auto aligned = std::count_if(found.begin(), found.end(),
                                         [&](const auto& o) { return std::fabs(o.second - f.second) <= kMarkerAlign; });
      if (aligned >= 2) opened.push_back(f);
    }
  }
  // The marker joins its line's first item as a bullet glyph set before
  // the text would (Chromium's own "\u2022  " markers are printed so).
  for (const auto& [line, x0] : opened) {
    auto& it = items[static_cast<std::size_t>(line - items.data())];
    it.text = "\u2022  " + it.text;
    it.width += it.x - x0;
    it.x = x0;
  }
  return opened.size();
}

}  // namespace folioscan::markdown
