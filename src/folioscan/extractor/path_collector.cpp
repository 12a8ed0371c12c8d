// Path construction, painting and the choice of the page's rectangles.
#include "folioscan/extractor/path_collector.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "folioscan/extractor/orderings.h"
#include "folioscan/extractor/keyword.h"

namespace folioscan::extractor {
namespace {

// Turns path operators into the page's lines, segments and rectangles. PathCollector::apply
// gathers points and segments in the coordinates they are given in; a painting operator maps them
// through the matrix, files the results and calls end_path to reset for the next path. Rectangles
// from "re" are mapped at once and wait in pending_re_ until a painting operator confirms them or
// "n" drops them. The results build up over the page, and chosen_rects and decoration_rects pick
// from them afterwards.
constexpr float kCloseDistance = 0.01f;
constexpr float kRectEdgeSlack = 0.5f;
constexpr float kMinRectSide = 1.0f;
constexpr float kDegenerate = 1.1920929e-7f;
// A filled curved shape this small, about as wide as tall, may be a drawn
// list marker; a page of more of them than a list holds draws a chart.
constexpr float kMaxMarkSide = 12.0f;
constexpr float kMinMarkSquareness = 0.7f;
constexpr std::size_t kMaxMarks = 256;

// A missing or non-numeric operand reads as 0, so callers that need a full set check the operand
// count first.
float num(const std::vector<ContentObject>& o, std::size_t i) {
  if (i >= o.size()) return 0;
  auto v = o[i].number();
  return v ? *v : 0;
}

bool differs(float ax, float ay, float bx, float by) {
  return std::fabs(ax - bx) > kCloseDistance || std::fabs(ay - by) > kCloseDistance;
}

}  // namespace

void PathCollector::add_segment(Seg s) {
  // The count also covers segments already moved to subpaths_, so the cap holds for the whole path
  // and not just the open list.
  if (path_size_ >= kMaxPathSegments) return;
  ++path_size_;
  segments_.push_back(s);
}

void PathCollector::add_point(float x, float y) {
  // The first point seeds all four bounds; without that, the box would stretch to stale values of
  // the previous path.
  if (points_++ == 0) {
    min_x_ = max_x_ = x, min_y_ = max_y_ = y;
    return;
  }
  min_x_ = std::fmin(min_x_, x), max_x_ = std::fmax(max_x_, x);
  min_y_ = std::fmin(min_y_, y), max_y_ = std::fmax(max_y_, y);
}

void PathCollector::fill_curved(const Matrix& m) {
  // One mark more than kMaxMarks may be stored. That extra one is how chosen_rects learns that the
  // limit was passed and leaves all marks out.
  if (!curved_ || points_ == 0 || marks_.size() > kMaxMarks) return;
  float xs[4], ys[4];
  // All four corners are mapped, because a rotating or mirroring matrix can make any of them the
  // new minimum or maximum.
  const float px[4] = {min_x_, max_x_, min_x_, max_x_}, py[4] = {min_y_, min_y_, max_y_, max_y_};
  for (int i = 0; i < 4; ++i) {
    xs[i] = m.a * px[i] + m.c * py[i] + m.e;
    ys[i] = m.b * px[i] + m.d * py[i] + m.f;
  }
  const float x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
  const float y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
  const float w = x1 - x0, h = y1 - y0;
  // The negated test also turns away NaN sides. What remains is larger than 1 and at most 12 on
  // both sides.
  if (!(w > kMinRectSide && h > kMinRectSide) || w > kMaxMarkSide || h > kMaxMarkSide) return;
  // A box of 8 by 6 has ratio 0.75 and stays; 8 by 5 gives 0.625 and is dropped.
  if (std::fmin(w, h) / std::fmax(w, h) < kMinMarkSquareness) return;
  marks_.push_back(common::PageRect{x0, y0, w, h, page_});
}

void PathCollector::end_path() {
  curved_ = false;
  points_ = 0;
  segments_.clear();
  subpaths_.clear();
  path_size_ = 0;
  // With has_point_ cleared, line and curve operators are ignored until the next "m". pending_re_
  // is left to the callers, which either confirm or discard it first.
  has_point_ = false;
  subpath_open_ = false;
  sx_ = cx_, sy_ = cy_;
}

// Needs at least four segments, as it reads the first four unchecked. Every endpoint must lie
// within 0.5 of an outer edge in both x and y, measured before the matrix is applied. The width
// and height written to out carry the sign of m.a and m.d, so a mirrored page gives negative
// sizes.
bool PathCollector::rect_of(const SegList& path, const Matrix& m, common::PageRect& out) const {
  float xs[8], ys[8];
  for (std::size_t i = 0; i < 4; ++i) {
    xs[2 * i] = path[i].x1, xs[2 * i + 1] = path[i].x2;
    ys[2 * i] = path[i].y1, ys[2 * i + 1] = path[i].y2;
  }
  const float minx = *std::min_element(xs, xs + 8), maxx = *std::max_element(xs, xs + 8);
  const float miny = *std::min_element(ys, ys + 8), maxy = *std::max_element(ys, ys + 8);
  for (int i = 0; i < 8; ++i) {
    if (!(std::fabs(xs[i] - minx) <= kRectEdgeSlack || std::fabs(xs[i] - maxx) <= kRectEdgeSlack)) return false;
    if (!(std::fabs(ys[i] - miny) <= kRectEdgeSlack || std::fabs(ys[i] - maxy) <= kRectEdgeSlack)) return false;
  }
  const float w = maxx - minx, h = maxy - miny;
  if (!(w > kMinRectSide && h > kMinRectSide)) return false;
  out = common::PageRect{m.a * minx + m.c * miny + m.e, m.b * minx + m.d * miny + m.f, w * m.a, h * m.d, page_};
  return true;
}

void PathCollector::stroke(const Matrix& m, float line_width) {
  for (const auto& s : segments_) {
    common::PageLine l{m.a * s.x1 + m.c * s.y1 + m.e, m.b * s.x1 + m.d * s.y1 + m.f, m.a * s.x2 + m.c * s.y2 + m.e,
               m.b * s.x2 + m.d * s.y2 + m.f, page_};
    const float len = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
    float width = std::fabs(line_width);
    if (len > kDegenerate) {
      // The pen is scaled along the segment's normal, not its direction. A horizontal segment has
      // normal (0, 1), so with c = 0 and d = 2 a line width of 1 becomes 2 whatever m.a is. A
      // segment of no length has no normal and keeps the unscaled width.
      const float nx = -(s.y2 - s.y1) / len, ny = (s.x2 - s.x1) / len;
      width *= std::hypot(m.a * nx + m.c * ny, m.b * nx + m.d * ny);
    }
    lines_.push_back(l);
    segments_out_.push_back(common::PageSegment{l.x1, l.y1, l.x2, l.y2, width, page_});
  }
  painted_re_.insert(painted_re_.end(), pending_re_.begin(), pending_re_.end());
  pending_re_.clear();
  end_path();
}

void PathCollector::apply(std::string_view name, const std::vector<ContentObject>& o, const Matrix& m,
                          float line_width) {
  const Keyword op(name);
  if (op == "m") {
    if (o.size() < 2) return;
    cx_ = sx_ = num(o, 0), cy_ = sy_ = num(o, 1);
    has_point_ = subpath_open_ = true;
    add_point(cx_, cy_);
  } else if (op == "l") {
    if (o.size() < 2 || !has_point_) return;
    const float x = num(o, 0), y = num(o, 1);
    add_segment(Seg{cx_, cy_, x, y});
    cx_ = x, cy_ = y;
    add_point(x, y);
  } else if (op == "c" || op == "v" || op == "y") {
    // Curves are kept only as the points that bound them (a Bezier curve
    // lies inside its control points): a filled one may be a drawn marker.
    if (!has_point_) return;
    // Reading operands in pairs serves the three points of "c" as well as the two of "v" and "y".
    for (std::size_t i = 0; i + 1 < o.size(); i += 2) add_point(num(o, i), num(o, i + 1));
    curved_ = true;
  } else if (op == "h") {
    if (subpath_open_ && has_point_) {
      // The closing segment is added just when the gap exceeds 0.01, so a path drawn back to its
      // start gains no zero-length fifth side.
      if (differs(cx_, cy_, sx_, sy_)) add_segment(Seg{cx_, cy_, sx_, sy_});
      cx_ = sx_, cy_ = sy_;
    }
    if (!segments_.empty()) {
      subpaths_.push_back(std::move(segments_));
      segments_.clear();
    }
  } else if (op == "re") {
    if (o.size() < 4) return;
    const float x = num(o, 0), y = num(o, 1), w = num(o, 2), h = num(o, 3);
    common::PageRect r{m.a * x + m.c * y + m.e, m.b * x + m.d * y + m.f, w * m.a, h * m.d, page_};
    // A rectangle with an infinite or NaN corner would touch every box.
    if (content_stream::any_non_finite({r.x, r.x + r.width}, {r.y, r.y + r.height})) return;
    // re_rects_ lasts for the page while pending_re_ belongs to the current path. The test above
    // also checks the far corner as a sum, which catches finite values that overflow when added.
    if (re_rects_.size() < kMaxPathSegments) {
      re_rects_.push_back(r);
      pending_re_.push_back(r);
    }
  } else if (op == "S" || op == "s" || op == "B" || op == "B*" || op == "b" || op == "b*") {
    const bool closes = op == "s" || op == "b" || op == "b*";
    if (closes && subpath_open_ && has_point_ && differs(cx_, cy_, sx_, sy_)) add_segment(Seg{cx_, cy_, sx_, sy_});
    stroke(m, line_width);
  } else if (op == "f" || op == "F" || op == "f*") {
    // Must run before end_path, which clears the curve flag and the point count it depends on.
    fill_curved(m);
    if (!segments_.empty()) {
      subpaths_.push_back(std::move(segments_));
      segments_.clear();
    }
    for (auto& path : subpaths_) {
      // Filling closes a path implicitly, so three sides can still be a rectangle. Lines (0,0) to
      // (10,0) to (10,5) to (0,5) end away from the start, and the missing fourth side is added
      // here.
      if (path.size() == 3) {
        const auto& first = path.front();
        const auto& last = path.back();
        if (!differs(last.x2, last.y2, first.x1, first.y1)) continue;  // a triangle
        path.push_back(Seg{last.x2, last.y2, first.x1, first.y1});
      }
      if (path.size() != 4) continue;
      common::PageRect r;
      if (rect_of(path, m, r)) filled_rects_.push_back(r);
    }
    painted_re_.insert(painted_re_.end(), pending_re_.begin(), pending_re_.end());
    pending_re_.clear();
    end_path();
  } else if (op == "W" || op == "W*") {
    // Works on a copy, since a clipping operator does not end the path and the painting operator
    // after it still needs the segments.
    SegList copy;
    if (!segments_.empty()) copy = segments_;
    else if (!subpaths_.empty()) copy = subpaths_.back();
    if (copy.size() == 3 && subpath_open_) {
      if (!differs(copy.back().x2, copy.back().y2, sx_, sy_)) return;
      copy.push_back(Seg{copy.back().x2, copy.back().y2, sx_, sy_});
    }
    if (copy.size() != 4) return;
    common::PageRect r;
    if (rect_of(copy, m, r) && clip_rects_.size() < kMaxPathSegments) clip_rects_.push_back(r);
  } else if (op == "n") {
    // The rectangles were not painted, so they stay out of decoration_rects, yet re_rects_ still
    // holds them for chosen_rects.
    pending_re_.clear();
    end_path();
  }
}

std::vector<common::PageRect> dedup_rects_within_half_point(std::vector<common::PageRect> rects) {
  sort_page_rects(rects);
  std::vector<common::PageRect> out;
  for (const auto& r : rects) {
    if (!out.empty()) {
      const auto& k = out.back();
      // The comparison is with the last kept rectangle, not the last seen. If x runs 10.0, 10.4,
      // 10.8 with all else equal, 10.4 is dropped and 10.8 is kept, being 0.8 away from 10.0.
      if (k.page == r.page && std::fabs(k.x - r.x) < 0.5f && std::fabs(k.y - r.y) < 0.5f &&
          std::fabs(k.width - r.width) < 0.5f && std::fabs(k.height - r.height) < 0.5f)
        continue;
    }
    out.push_back(r);
  }
  return out;
}

std::vector<common::PageRect> PathCollector::chosen_rects() const {
  std::vector<common::PageRect> out = plain_rects();
  if (marks_.size() <= kMaxMarks) out.insert(out.end(), marks_.begin(), marks_.end());
  return out;
}

std::vector<common::PageRect> PathCollector::plain_rects() const {
  if (!re_rects_.empty()) return re_rects_;
  std::vector<common::PageRect> clips = clip_rects_.size() >= 2 ? dedup_rects_within_half_point(clip_rects_) : clip_rects_;
  const std::size_t f = filled_rects_.size(), c = clips.size();
  // Clips are counted after deduplication, fills before. With 5 clips, 15 fills win and 14 lose;
  // with 3 clips a single fill is enough.
  if (f > 0 && (f >= 3 * c || c < 4)) return filled_rects_;
  if (c > 0) return clips;
  return {};
}

std::vector<common::PageRect> PathCollector::decoration_rects() const {
  std::vector<common::PageRect> out = painted_re_;
  out.insert(out.end(), filled_rects_.begin(), filled_rects_.end());
  return out;
}

}  // namespace folioscan::extractor

namespace folioscan::extractor::content_stream {

bool any_non_finite(std::pair<float, float> first, std::pair<float, float> second) {
  // Masking drops the sign and fraction, so both infinities and every NaN compare equal to the
  // mask, while 1.0f (0x3F800000) does not.
  constexpr std::uint32_t kExponent = 0x7F800000u;
  for (float v : {first.first, first.second, second.first, second.second})
    if ((std::bit_cast<std::uint32_t>(v) & kExponent) == kExponent) return true;
  return false;
}

}  // namespace folioscan::extractor::content_stream
