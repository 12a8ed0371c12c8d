// Bar charts are drawn with touching filled rectangles too: bars of one
// thickness, spaced apart, of clearly different lengths, labelled with
// numbers. Such clusters are kept out of the table hypotheses.
#include <algorithm>
#include <cmath>
#include <map>

#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/tables/detect_rects/detect_rects_internal.h"

namespace folioscan::tables::detect_rects {
namespace {

constexpr std::size_t kMinBars = 4;
constexpr float kPositionSlack = 2.0f, kPartnerSlack = 3.0f;
constexpr float kBandSlack = 3.0f;
constexpr std::size_t kMinBandIntervals = 3, kMinBands = 4, kVetoBoxes = 12;

struct Orientation {
  bool vertical;
  float thickness(const RectBox& b) const { return vertical ? b.width : b.height; }
  float length(const RectBox& b) const { return vertical ? b.height : b.width; }
  float position(const RectBox& b) const { return vertical ? b.x : b.y; }
  float base(const RectBox& b) const { return vertical ? b.y : b.x; }
};

bool is_bar_like(const RectBox& b, float t, const Orientation& o) {
  const float l = o.length(b);
  return std::fabs(o.thickness(b) - t) <= std::max(0.1f * t, 2.0f) && l > 0 && l < 20.0f * t;
}

bool numeric_text(std::string_view t) {
  std::size_t numeric = 0, all = 0;
  for (char32_t c : extractor::chars::to_u32(t)) {
    ++all;
    numeric += (c >= '0' && c <= '9') || c == ',' || c == '.' || c == '%' || c == '-';
  }
  return 2 * numeric >= all;
}

bool bar_labels_numeric(const RectBox& bar, const std::vector<TextItem>& items, std::uint32_t page) {
  for (const auto& it : items) {
    if (it.page != page) continue;
    const float cx = it.x + it.width * 0.5f;
    if (!(cx >= bar.x && cx <= bar.x + bar.width && it.y >= bar.y && it.y <= bar.y + bar.height)) continue;
    const auto t = trimmed(it.text);
    if (!t.empty() && !numeric_text(t)) return false;
  }
  return true;
}

// The bar test for one thickness; it depends on nothing else of the
// reference box, so each thickness is judged once.
bool bar_group_for_thickness(float t, const Orientation& o, const std::vector<RectBox>& boxes,
                             const std::vector<TextItem>& items, std::uint32_t page) {
  std::vector<RectBox> cands;
  for (const auto& b : boxes)
    if (is_bar_like(b, t, o)) cands.push_back(b);
  if (cands.size() < kMinBars) return false;
  std::vector<float> pos;
  for (const auto& b : cands) {
    const float p = o.position(b);
    if (std::none_of(pos.begin(), pos.end(), [&](float q) { return std::fabs(q - p) <= kPositionSlack; }))
      pos.push_back(p);
  }
  if (pos.size() < 2) return false;
  common::stable_sort(pos, [](float a, float b) { return common::total_less(a, b); });
  float gap = std::numeric_limits<float>::infinity();
  for (std::size_t i = 0; i + 1 < pos.size(); ++i) gap = std::min(gap, pos[i + 1] - pos[i] - t);
  if (t * 0.5f > gap) return false;
  float shortest = o.length(cands[0]), longest = shortest;
  for (const auto& b : cands) shortest = std::min(shortest, o.length(b)), longest = std::max(longest, o.length(b));
  if (1.3f * shortest > longest) return false;
  std::size_t partnered = 0;
  for (std::size_t i = 0; i < cands.size(); ++i)
    for (std::size_t j = 0; j < cands.size(); ++j)
      if (i != j && std::fabs(o.position(cands[i]) - o.position(cands[j])) > kPositionSlack &&
          std::fabs(o.base(cands[i]) - o.base(cands[j])) <= kPartnerSlack &&
          std::fabs(o.length(cands[i]) - o.length(cands[j])) <= kPartnerSlack) {
        ++partnered;
        break;
      }
  if (5 * partnered >= 3 * cands.size()) return false;
  std::size_t counted = 0;
  for (const auto& b : cands) counted += bar_labels_numeric(b, items, page);
  return 3 * counted >= 2 * cands.size();
}

bool has_bar_group(const std::vector<RectBox>& boxes, const std::vector<TextItem>& items, std::uint32_t page) {
  for (bool vertical : {true, false}) {
    const Orientation o{vertical};
    std::map<std::int32_t, bool> verdicts;
    for (const auto& r : boxes) {
      const float t = o.thickness(r);
      if (!(t > 0)) continue;
      const auto key = common::total_order_key(t);
      auto found = verdicts.find(key);
      if (found == verdicts.end()) found = verdicts.emplace(key, bar_group_for_thickness(t, o, boxes, items, page)).first;
      if (found->second) return true;
    }
  }
  return false;
}

struct Band {
  float y0, y1;
  std::vector<std::pair<float, float>> spans;
};

std::vector<Band> form_bands(const std::vector<RectBox>& boxes) {
  std::vector<Band> bands;
  for (const auto& b : boxes) {
    if (b.width < kMinBoxSide || b.height < kMinBoxSide) continue;
    auto it = std::find_if(bands.begin(), bands.end(), [&](const Band& band) {
      return std::fabs(b.y - band.y0) <= kBandSlack && std::fabs(b.y + b.height - band.y1) <= kBandSlack;
    });
    if (it == bands.end()) {
      bands.push_back({b.y, b.y + b.height, {}});
      it = bands.end() - 1;
    }
    it->spans.emplace_back(b.x, b.x + b.width);
  }
  return bands;
}

void sort_spans(std::vector<std::pair<float, float>>& s) {
  common::stable_sort(s, [](const auto& a, const auto& b) {
    if (common::total_less(a.first, b.first)) return true;
    if (common::total_less(b.first, a.first)) return false;
    return common::total_less(a.second, b.second);
  });
}

// True when the layout confirms the chart outright (labelled bands).
bool labelled_bars(const std::vector<RectBox>& boxes, const std::vector<TextItem>& items, std::uint32_t page) {
  std::vector<Band> kept;
  for (auto& band : form_bands(boxes)) {
    sort_spans(band.spans);
    if (band.spans.size() < kMinBandIntervals) continue;
    bool abut = true;
    for (std::size_t i = 1; i < band.spans.size(); ++i)
      abut = abut && std::fabs(band.spans[i].first - band.spans[i - 1].second) <= kBandSlack;
    if (abut) kept.push_back(std::move(band));
  }
  if (kept.size() < kMinBands) return false;
  common::stable_sort(kept, [](const Band& a, const Band& b) { return common::total_less(a.y0, b.y0); });
  for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
    const float h = std::min(kept[i].y1 - kept[i].y0, kept[i + 1].y1 - kept[i + 1].y0);
    if (kept[i + 1].y0 - kept[i].y1 < std::max(0.25f * h, 2.0f)) return false;
  }
  auto layout = [](const Band& b) {
    std::vector<float> v;
    for (std::size_t i = 0; i + 1 < b.spans.size(); ++i) v.push_back(b.spans[i].second);
    return v;
  };
  const auto first = layout(kept[0]);
  std::size_t differing = 0;
  for (std::size_t i = 1; i < kept.size(); ++i) {
    const auto l = layout(kept[i]);
    if (l.size() != first.size()) continue;
    bool differs = false;
    for (std::size_t k = 0; k < l.size(); ++k) differs = differs || std::fabs(l[k] - first[k]) > kBandSlack;
    differing += differs;
  }
  if (differing < 2) return false;
  float left = kept[0].spans[0].first, right = kept[0].spans[0].second;
  for (const auto& b : kept)
    for (const auto& s : b.spans) left = std::min(left, s.first), right = std::max(right, s.second);
  std::size_t labelled = 0;
  for (const auto& b : kept) {
    const bool any = std::any_of(items.begin(), items.end(), [&](const TextItem& it) {
      if (it.page != page || is_empty_text(it.text)) return false;
      const float lo = std::min(it.x, it.x + it.width), hi = std::max(it.x, it.x + it.width);
      const float cx = (lo + hi) * 0.5f, cy = it.y + it.height * 0.5f;
      const bool in_band = cy >= b.y0 - 3 && cy <= b.y1 + 3;
      if (left > lo && cx <= left + 3 && cx >= left - 20) return in_band;
      return in_band && hi > right && cx >= right - 3 && cx <= right + 20;
    });
    labelled += any;
  }
  return labelled > 1 && 2 * labelled >= kept.size();
}

// Whether the boxes form a regular grid of cells.
bool grid_veto(const std::vector<RectBox>& boxes) {
  std::vector<std::vector<float>> rows;
  for (auto& band : form_bands(boxes)) {
    if (band.spans.size() < kMinBandIntervals) continue;
    std::vector<float> widths;
    for (const auto& s : band.spans) widths.push_back(s.second - s.first);
    const float med = median_of(widths);
    std::vector<std::pair<float, float>> spans;
    for (const auto& s : band.spans)
      if (!(s.second - s.first > 2.5f * med)) spans.push_back(s);
    sort_spans(spans);
    std::vector<std::pair<float, float>> kept;
    for (const auto& s : spans)
      if (kept.empty() || !(std::fabs(s.first - kept.back().first) <= 3 && std::fabs(s.second - kept.back().second) <= 3))
        kept.push_back(s);
    if (kept.size() < kMinBandIntervals) continue;
    bool gapless = true;
    for (std::size_t i = 1; i < kept.size(); ++i) gapless = gapless && !(kept[i].first > kept[i - 1].second + 3);
    if (!gapless) continue;
    std::vector<float> ends;
    for (const auto& s : kept) ends.push_back(s.first), ends.push_back(s.second);
    auto edges = merge_close_edges(std::move(ends), 3.0f);
    if (edges.size() >= 4) rows.push_back(std::move(edges));
  }
  if (rows.size() < 4) return false;
  std::size_t ref = 0;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].size() >= rows[ref].size()) ref = i;
  std::size_t matching = 0;
  for (const auto& row : rows) {
    std::size_t near = 0;
    for (float e : row)
      near += std::any_of(rows[ref].begin(), rows[ref].end(), [&](float r) { return std::fabs(e - r) <= 3; });
    matching += near >= 4 && 4 * near >= 3 * std::min(row.size(), rows[ref].size());
  }
  return matching >= 4 && remove_page_background_rects(boxes, false).size() == boxes.size();
}

}  // namespace

bool cluster_is_chart_like(const std::vector<TextItem>& items, const std::vector<RectBox>& boxes, std::uint32_t page) {
  if (!has_bar_group(boxes, items, page)) return false;
  if (labelled_bars(boxes, items, page)) return true;
  if (boxes.size() >= kVetoBoxes && grid_veto(boxes)) return false;
  return true;
}

std::vector<ChartRegion> chart_regions(const std::vector<TextItem>& items, const std::vector<PageRect>& rects,
                                       std::uint32_t page) {
  std::vector<TextItem> text;
  for (const auto& it : items)
    if (it.kind != extractor::TextItemKind::Image) text.push_back(it);
  // Normalised boxes, without the ones anchored at the origin: a page
  // background would otherwise join every bar into one page-size region.
  std::vector<RectBox> boxes;
  for (const auto& r : rects) {
    if (r.page != page) continue;
    auto b = box_from_rect(r);
    if (b && !(b->x < 5.0f && b->y < 5.0f)) boxes.push_back(*b);
  }
  if (boxes.size() < kMinClusterSize) return {};
  std::vector<ChartRegion> out;
  for (const auto& c : cluster_rects(boxes, kTouchTolerance, kMinClusterSize)) {
    const auto cb = gather_boxes_by_index(c, boxes);
    if (!cluster_is_chart_like(text, cb, page)) continue;
    ChartRegion r{cb[0].x, cb[0].y, cb[0].x + cb[0].width, cb[0].y + cb[0].height};
    for (const auto& b : cb) {
      r[0] = std::min(r[0], b.x), r[1] = std::min(r[1], b.y);
      r[2] = std::max(r[2], b.x + b.width), r[3] = std::max(r[3], b.y + b.height);
    }
    out.push_back(r);
  }
  return out;
}

}  // namespace folioscan::tables::detect_rects
