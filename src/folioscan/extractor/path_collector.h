// The page's drawn geometry for table detection and underlines: rectangles of
// "re", rectangles recognised in filled and clipping paths, and stroked
// straight segments (with their stroke width for underline detection).
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/extractor/content_object.h"
#include "folioscan/extractor/matrix.h"

namespace folioscan::extractor {

// Path segments kept between paintings; a path longer than this is not a
// rectangle or a rule anyone reads, and the rest are dropped.
inline constexpr std::size_t kMaxPathSegments = 65536;

class PathCollector {
 public:
  explicit PathCollector(std::uint32_t page) : page_(page) {}

  void apply(std::string_view op, const std::vector<ContentObject>& operands, const Matrix& ctm, float line_width);

  // End of page: "re" rectangles when there are any, else filled-path or
  // clip-path rectangles by their counts; then the boxes of small filled
  // curved shapes (a list's drawn discs), unless the page holds more than a
  // list's worth (a chart's dots).
  std::vector<common::PageRect> chosen_rects() const;
  // Painted "re" rectangles then filled-path rectangles.
  std::vector<common::PageRect> decoration_rects() const;
  std::vector<common::PageLine>& lines() { return lines_; }
  std::vector<common::PageSegment>& segments() { return segments_out_; }

 private:
  struct Seg {
    float x1, y1, x2, y2;
  };
  using SegList = std::vector<Seg>;

  void add_segment(Seg s);
  void add_point(float x, float y);
  void fill_curved(const Matrix& ctm);
  void stroke(const Matrix& ctm, float line_width);
  void end_path();
  bool rect_of(const SegList& path, const Matrix& ctm, common::PageRect& out) const;
  std::vector<common::PageRect> plain_rects() const;

  std::uint32_t page_;
  float cx_ = 0, cy_ = 0, sx_ = 0, sy_ = 0;
  bool has_point_ = false;
  bool subpath_open_ = false;
  SegList segments_;
  std::vector<SegList> subpaths_;
  std::size_t path_size_ = 0;
  // The current path's points (control points too) and whether it curves.
  bool curved_ = false;
  float min_x_ = 0, min_y_ = 0, max_x_ = 0, max_y_ = 0;
  std::size_t points_ = 0;
  std::vector<common::PageRect> marks_;

  std::vector<common::PageRect> re_rects_, pending_re_, painted_re_, filled_rects_, clip_rects_;
  std::vector<common::PageLine> lines_;
  std::vector<common::PageSegment> segments_out_;
};

// Sorted by page and half-point cells, near-duplicates (all four within 0.5 of
// the last kept one on the same page) removed.
std::vector<common::PageRect> dedup_rects_within_half_point(std::vector<common::PageRect> rects);

}  // namespace folioscan::extractor

namespace folioscan::extractor::content_stream {

// True when one of the four values is infinite or NaN (all exponent bits
// set), looked at in order.
bool any_non_finite(std::pair<float, float> first, std::pair<float, float> second);

}  // namespace folioscan::extractor::content_stream
