// Bar charts are drawn with touching filled rectangles too: bars of one
// thickness, spaced apart, of clearly different lengths, labelled with
// numbers. Such clusters are kept out of the table hypotheses.
#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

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

// Reference thicknesses judged per orientation and cluster: the bars of one
// chart share a thickness, so the most populous windows come first and the
// rest of a hostile cluster of all-different boxes is left unjudged.
constexpr std::size_t kMaxJudgedWindows = 32;
// Items looked at under one bar; a bar covering more text is judged by these.
constexpr std::size_t kMaxItemsPerBar = 256;
// Boxes looked at for one candidate's equal partner.
constexpr std::size_t kMaxPartnerTests = 64;

// The page's non-empty items ordered by their horizontal centre, so a bar
// finds the items over it by a binary search.
class ItemsByCentre {
 public:
  ItemsByCentre(const std::vector<common::TextItem>& items, std::uint32_t page) {
    for (const auto& it : items) {
      const float cx = it.x + it.width * 0.5f;
      if (it.page == page && !std::isnan(cx) && !trimmed(it.text).empty()) refs_.push_back({cx, &it});
    }
    common::stable_sort(refs_, [](const Ref& a, const Ref& b) { return a.cx < b.cx; });
  }
  // Every item over the bar reads as a number (a bar without items counts).
  bool labels_numeric(const RectBox& bar) const {
    auto it = std::lower_bound(refs_.begin(), refs_.end(), bar.x, [](const Ref& r, float v) { return r.cx < v; });
    std::size_t seen = 0;
    for (; it != refs_.end() && it->cx <= bar.x + bar.width && seen < kMaxItemsPerBar; ++it) {
      const auto& item = *it->item;
      if (!(item.y >= bar.y && item.y <= bar.y + bar.height)) continue;
      ++seen;
      if (!numeric_text(trimmed(item.text))) return false;
    }
    return true;
  }

 private:
  struct Ref {
    float cx;
    const common::TextItem* item;
  };
  std::vector<Ref> refs_;
};

struct BarContext {
  const std::vector<RectBox>& boxes;
  const ItemsByCentre& items;
  std::vector<std::int8_t> numeric;  // per box: -1 not yet known
  bool labelled(std::size_t i) {
    if (numeric[i] < 0) numeric[i] = items.labels_numeric(boxes[i]) ? 1 : 0;
    return numeric[i] == 1;
  }
};

// Candidates with an equal partner: another candidate more than 2 away in
// position, within 3 in base and in length. Candidates are bucketed by base
// and length so each looks at its neighbourhood only.
std::size_t count_partnered(const std::vector<RectBox>& cands, const Orientation& o) {
  auto cell = [](float v) {
    const float c = std::floor(v / kPartnerSlack);
    return std::isfinite(c) ? static_cast<std::int64_t>(std::clamp(c, -1e12f, 1e12f)) : 0;
  };
  std::map<std::pair<std::int64_t, std::int64_t>, std::vector<std::size_t>> grid;
  for (std::size_t i = 0; i < cands.size(); ++i) grid[{cell(o.base(cands[i])), cell(o.length(cands[i]))}].push_back(i);
  std::size_t partnered = 0;
  for (std::size_t i = 0; i < cands.size(); ++i) {
    const auto& a = cands[i];
    const std::int64_t cb = cell(o.base(a)), cl = cell(o.length(a));
    bool found = false;
    std::size_t tests = 0;
    for (std::int64_t db = -1; db <= 1 && !found && tests < kMaxPartnerTests; ++db)
      for (std::int64_t dl = -1; dl <= 1 && !found && tests < kMaxPartnerTests; ++dl) {
        const auto g = grid.find({cb + db, cl + dl});
        if (g == grid.end()) continue;
        for (std::size_t j : g->second) {
          if (j == i) continue;
          if (++tests > kMaxPartnerTests) break;
          const auto& b = cands[j];
          if (std::fabs(o.position(a) - o.position(b)) > kPositionSlack &&
              std::fabs(o.base(a) - o.base(b)) <= kPartnerSlack && std::fabs(o.length(a) - o.length(b)) <= kPartnerSlack) {
            found = true;
            break;
          }
        }
      }
    partnered += found;
  }
  return partnered;
}

// The bar test for one thickness over the boxes `window` (the boxes whose
// thickness lies near it); it depends on nothing else of the reference box.
bool bar_group_for_thickness(float t, const Orientation& o, const std::vector<std::size_t>& window, BarContext& ctx) {
  std::vector<std::size_t> cand_index;
  for (std::size_t i : window)
    if (is_bar_like(ctx.boxes[i], t, o)) cand_index.push_back(i);
  if (cand_index.size() < kMinBars) return false;
  // Restore the cluster's order: the first of two close positions is kept.
  std::sort(cand_index.begin(), cand_index.end());
  std::vector<RectBox> cands;
  for (std::size_t i : cand_index) cands.push_back(ctx.boxes[i]);
  std::vector<float> pos;
  std::set<float> kept;
  for (const auto& b : cands) {
    const float p = o.position(b);
    if (std::isnan(p)) {
      pos.push_back(p);
      continue;
    }
    const auto near = kept.lower_bound(p - kPositionSlack);
    if (near != kept.end() && *near <= p + kPositionSlack) continue;
    kept.insert(p);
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
  if (5 * count_partnered(cands, o) >= 3 * cands.size()) return false;
  std::size_t counted = 0;
  for (std::size_t i : cand_index) counted += ctx.labelled(i);
  return 3 * counted >= 2 * cands.size();
}

// The reference thicknesses grouped by the window of boxes near them:
// thicknesses that see the same window are judged at their smallest and
// their largest value, and the windows holding the most boxes go first.
bool has_bar_group_in(const Orientation& o, BarContext& ctx) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < ctx.boxes.size(); ++i)
    if (!std::isnan(o.thickness(ctx.boxes[i]))) order.push_back(i);
  common::stable_sort(order, [&](std::size_t a, std::size_t b) { return o.thickness(ctx.boxes[a]) < o.thickness(ctx.boxes[b]); });
  struct Window {
    std::size_t lo, hi;
    float t_min, t_max;
  };
  std::vector<Window> windows;
  std::size_t lo = 0, hi = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const float t = o.thickness(ctx.boxes[order[k]]);
    if (!(t > 0)) continue;
    const float slack = std::max(0.1f * t, 2.0f);
    while (lo < order.size() && o.thickness(ctx.boxes[order[lo]]) < t - slack) ++lo;
    hi = std::max(hi, k);
    while (hi < order.size() && o.thickness(ctx.boxes[order[hi]]) <= t + slack) ++hi;
    if (!windows.empty() && windows.back().lo == lo && windows.back().hi == hi)
      windows.back().t_max = t;
    else
      windows.push_back({lo, hi, t, t});
  }
  common::stable_sort(windows, [](const Window& a, const Window& b) { return a.hi - a.lo > b.hi - b.lo; });
  if (windows.size() > kMaxJudgedWindows)
    log().debug("  bar test: {} thickness windows, the {} most populous judged", windows.size(), kMaxJudgedWindows);
  for (std::size_t w = 0; w < windows.size() && w < kMaxJudgedWindows; ++w) {
    const auto& win = windows[w];
    if (win.hi - win.lo < kMinBars) break;  // ordered by size: no later window has enough boxes
    const std::vector<std::size_t> boxes(order.begin() + static_cast<std::ptrdiff_t>(win.lo),
                                         order.begin() + static_cast<std::ptrdiff_t>(win.hi));
    if (bar_group_for_thickness(win.t_min, o, boxes, ctx)) return true;
    if (win.t_max != win.t_min && bar_group_for_thickness(win.t_max, o, boxes, ctx)) return true;
  }
  return false;
}

bool has_bar_group(const std::vector<RectBox>& boxes, const std::vector<common::TextItem>& items, std::uint32_t page) {
  const ItemsByCentre by_centre(items, page);
  BarContext ctx{boxes, by_centre, std::vector<std::int8_t>(boxes.size(), -1)};
  for (bool vertical : {true, false})
    if (has_bar_group_in(Orientation{vertical}, ctx)) return true;
  return false;
}

struct Band {
  float y0, y1;
  std::vector<std::pair<float, float>> spans;
};

// A box joins the first band whose edges both lie within 3 of its own. Bands
// are indexed by 3-pt cells of their edges: two bands of one cell would
// match each other, so a cell holds at most one band and a box looks at nine.
std::vector<Band> form_bands(const std::vector<RectBox>& boxes) {
  std::vector<Band> bands;
  auto cell = [](float v) {
    return static_cast<std::int64_t>(std::clamp(std::floor(v / kBandSlack), -1e12f, 1e12f));
  };
  std::map<std::pair<std::int64_t, std::int64_t>, std::size_t> index;
  for (const auto& b : boxes) {
    if (b.width < kMinBoxSide || b.height < kMinBoxSide) continue;
    const float y0 = b.y, y1 = b.y + b.height;
    std::optional<std::size_t> found;
    const bool finite = std::isfinite(y0) && std::isfinite(y1);
    if (finite) {
      const std::int64_t c0 = cell(y0), c1 = cell(y1);
      for (std::int64_t d0 = -1; d0 <= 1; ++d0)
        for (std::int64_t d1 = -1; d1 <= 1; ++d1) {
          const auto it = index.find({c0 + d0, c1 + d1});
          if (it == index.end() || (found && *found < it->second)) continue;
          const Band& band = bands[it->second];
          if (std::fabs(y0 - band.y0) <= kBandSlack && std::fabs(y1 - band.y1) <= kBandSlack) found = it->second;
        }
    }
    if (!found) {
      found = bands.size();
      if (finite) index[{cell(y0), cell(y1)}] = bands.size();
      bands.push_back({y0, y1, {}});
    }
    bands[*found].spans.emplace_back(b.x, b.x + b.width);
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
bool labelled_bars(const std::vector<RectBox>& boxes, const std::vector<common::TextItem>& items, std::uint32_t page) {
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
  // The items by vertical centre, so each band looks at the items beside it only.
  struct Label {
    float cy, lo, hi;
  };
  std::vector<Label> labels;
  for (const auto& it : items) {
    if (it.page != page || is_empty_text(it.text)) continue;
    const float cy = it.y + it.height * 0.5f;
    if (!std::isnan(cy)) labels.push_back({cy, std::min(it.x, it.x + it.width), std::max(it.x, it.x + it.width)});
  }
  common::stable_sort(labels, [](const Label& a, const Label& b) { return a.cy < b.cy; });
  std::size_t labelled = 0;
  for (const auto& b : kept) {
    auto it = std::lower_bound(labels.begin(), labels.end(), b.y0 - 3, [](const Label& l, float v) { return l.cy < v; });
    bool any = false;
    for (; it != labels.end() && it->cy <= b.y1 + 3 && !any; ++it) {
      const float cx = (it->lo + it->hi) * 0.5f;
      if (left > it->lo && cx <= left + 3 && cx >= left - 20)
        any = true;
      else
        any = it->hi > right && cx >= right - 3 && cx <= right + 20;
    }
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
    const auto& reference = rows[ref];  // ascending: merged edges come out sorted
    for (float e : row) {
      const auto r = std::lower_bound(reference.begin(), reference.end(), e - 3.0f);
      near += r != reference.end() && std::fabs(e - *r) <= 3;
    }
    matching += near >= 4 && 4 * near >= 3 * std::min(row.size(), rows[ref].size());
  }
  return matching >= 4 && remove_page_background_rects(boxes, false).size() == boxes.size();
}

}  // namespace

bool cluster_is_chart_like(const std::vector<common::TextItem>& items, const std::vector<RectBox>& boxes, std::uint32_t page) {
  if (!has_bar_group(boxes, items, page)) return false;
  if (labelled_bars(boxes, items, page)) return true;
  if (boxes.size() >= kVetoBoxes && grid_veto(boxes)) return false;
  return true;
}

std::vector<ChartRegion> chart_regions(const std::vector<common::TextItem>& items, const std::vector<common::PageRect>& rects,
                                       std::uint32_t page, RectClusterings* memo) {
  std::vector<common::TextItem> text;
  for (const auto& it : items)
    if (it.kind != common::TextItemKind::Image) text.push_back(it);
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
  for (const auto& c : cluster_rects(boxes, kTouchTolerance, kMinClusterSize, memo)) {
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
