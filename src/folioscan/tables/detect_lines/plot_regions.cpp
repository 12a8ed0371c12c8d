// Boxes of line charts. A plotted series is a chain of stroked segments,
// each starting where the one before it ended, that advances steadily along
// x and mostly runs at a slant: no table rule looks like that. The chart's
// box is the box of its series widened to the axis, grid and frame rules
// drawn close around them, so tick labels, legend and title belong to it.
#include <algorithm>
#include <cmath>

#include "folioscan/tables/detect_lines/detect_lines_internal.h"
#include "folioscan/tables/detect_lines/rect_framing.h"

namespace folioscan::tables::detect_lines {
namespace {

// At least half of a series' steps (kMinSeriesSteps or more) slant.
// A step starts within this distance of the previous step's end.
constexpr float kJoinSlack = 0.5f;
// A step shorter than this along x does not advance the series.
constexpr float kMinAdvance = 0.01f;
// A step whose slope lies below this is flat, like a rule.
constexpr float kFlatSlope = 0.035f;
// A series narrower than this is a sparkline or a glyph drawn as strokes.
constexpr float kMinSeriesWidth = 60.0f;
// Series whose boxes come this close are one chart.
constexpr float kSameChartSlack = 6.0f;
// A page drawing more series than this is a map or a technical drawing:
// none of them is taken for a chart.
constexpr std::size_t kMaxSeries = 256;
// A rule belongs to the chart when it lies within this share of the
// series box's larger side of the box and runs along at least half of it
// (or of itself, when it is shorter).
constexpr float kAxisReachShare = 0.25f;
constexpr float kAxisOverlapShare = 0.5f;

struct Series {
  Box box{};
  std::size_t steps = 0, slanted = 0;
  float last_x = 0, last_y = 0;
  int direction = 0;  // +1 left to right, -1 right to left
};

bool is_series(const Series& s) {
  return s.steps >= kMinSeriesSteps && 2 * s.slanted >= s.steps && s.box[2] - s.box[0] >= kMinSeriesWidth;
}

bool near(const Box& a, const Box& b, float slack) {
  return a[0] - slack <= b[2] && b[0] <= a[2] + slack && a[1] - slack <= b[3] && b[1] <= a[3] + slack;
}

// The boxes of the page's series, in drawing order; nullopt beyond the cap.
std::optional<std::vector<Box>> series_boxes(const std::vector<common::PageLine>& segments, std::uint32_t page) {
  std::vector<Box> out;
  Series cur;
  auto close = [&]() {
    if (cur.steps > 0 && is_series(cur)) out.push_back(cur.box);
    cur = Series{};
  };
  for (const auto& s : segments) {
    if (s.page != page) continue;
    const float dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx) <= kMinAdvance) {
      close();
      continue;
    }
    const int direction = dx > 0 ? 1 : -1;
    const bool continues = cur.steps > 0 && direction == cur.direction && std::fabs(s.x1 - cur.last_x) <= kJoinSlack &&
                           std::fabs(s.y1 - cur.last_y) <= kJoinSlack;
    const Box step{std::fmin(s.x1, s.x2), std::fmin(s.y1, s.y2), std::fmax(s.x1, s.x2), std::fmax(s.y1, s.y2)};
    if (!continues) {
      close();
      cur.direction = direction;
      cur.box = step;
    } else {
      cur.box = union_of(cur.box, step);
    }
    ++cur.steps;
    if (std::fabs(dy) > kFlatSlope * std::fabs(dx)) ++cur.slanted;
    cur.last_x = s.x2, cur.last_y = s.y2;
    if (out.size() > kMaxSeries) return std::nullopt;
  }
  close();
  if (out.size() > kMaxSeries) return std::nullopt;
  return out;
}

// Boxes that come close merged into one, until none do.
std::vector<Box> merge_near(std::vector<Box> boxes) {
  std::vector<Box> out;
  for (Box b : boxes) {
    for (std::size_t i = 0; i < out.size();) {
      if (near(b, out[i], kSameChartSlack)) {
        b = union_of(b, out[i]);
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
        i = 0;
      } else {
        ++i;
      }
    }
    out.push_back(b);
  }
  return out;
}

float overlap(float a0, float a1, float b0, float b1) { return std::fmin(a1, b1) - std::fmax(a0, b0); }

// A rule across (position within the reach of [lo, hi]) that runs along
// [along_lo, along_hi] far enough.
bool rule_belongs(const RuleLine& r, float lo, float hi, float reach, float along_lo, float along_hi) {
  if (!(r.position >= lo - reach && r.position <= hi + reach)) return false;
  const float shared = overlap(r.start, r.end, along_lo, along_hi);
  return shared >= 0.0f && shared >= kAxisOverlapShare * std::fmin(r.end - r.start, along_hi - along_lo);
}

}  // namespace

std::vector<Box> plot_regions(const std::vector<common::PageLine>& segments, std::uint32_t page) {
  auto series = series_boxes(segments, page);
  if (!series) {
    log().debug("detect_lines p{}: more than {} plotted series, page taken for a drawing", page, kMaxSeries);
    return {};
  }
  if (series->empty()) return {};
  const PageRules rules = classify_segments(segments, page);
  std::vector<Box> out;
  for (const Box& s : merge_near(std::move(*series))) {
    const float reach = kAxisReachShare * std::fmax(s[2] - s[0], s[3] - s[1]);
    Box region = s;
    for (const auto& h : rules.horizontal)
      if (rule_belongs(h, s[1], s[3], reach, s[0], s[2])) region = union_of(region, {h.start, h.position, h.end, h.position});
    for (const auto& v : rules.vertical)
      if (rule_belongs(v, s[0], s[2], reach, s[1], s[3])) region = union_of(region, {v.position, v.start, v.position, v.end});
    out.push_back(region);
  }
  out = merge_near(std::move(out));
  std::stable_sort(out.begin(), out.end(), [](const Box& a, const Box& b) {
    if (total_key(a[0]) != total_key(b[0])) return total_less(a[0], b[0]);
    return total_less(a[1], b[1]);
  });
  log().debug("detect_lines p{}: {} line chart region(s)", page, out.size());
  return out;
}

}  // namespace folioscan::tables::detect_lines
