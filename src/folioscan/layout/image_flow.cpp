// Reading order around images.
//
// The staggered-pair search compares every wide image with every later one;
// exact duplicate boxes (a picture painted twice) are left out of it, since a
// duplicate can never form a pair its original does not.
#include "folioscan/layout/image_flow.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <tuple>

#include <fmt/format.h>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/item_measures.h"
#include "folioscan/layout/layout_log.h"

namespace folioscan::layout::reading_order {
namespace {

using layout::Box;
using layout::item_mid;
using layout::item_right;

// The column boundary must fall in the middle fifth of the page's width for the paired flow: about
// 240 to 360 on a page from 0 to 600.
constexpr float kSplitLow = 0.4f, kSplitHigh = 0.6f;
constexpr float kMinImageWidth = 60.0f, kMinImageHeight = 40.0f;
constexpr float kWideImageShare = 0.35f;
constexpr std::size_t kMinImages = 3;
// The stagger is a share of the lower image's height, the gap a share of the taller one's.
constexpr float kMinStagger = 0.5f, kMaxPairGap = 0.5f;
// A share of the page's width, though it is compared with the vertical extent of the wide images.
constexpr float kMinImageSpread = 0.45f;
constexpr float kBandSlack = 3.0f;
constexpr float kRowDedup = 3.0f;
constexpr std::size_t kMinSideRows = 5;
// The side with fewer rows must hold less than this share of the other side's.
constexpr float kMaxRowShare = 0.55f;
// Full-width flow.
constexpr float kFullMinHeight = 60.0f;
constexpr float kFullWidthShare = 0.65f;
// The full-width test has two steps: kFullWidthShare picks the candidates, which must come to
// exactly one, and that one must then reach this share. A second image between the two shares
// therefore stops the flow.
constexpr float kFullMinShare = 0.85f;
// Height over width, so the image must be roughly square: 500 wide, it may be about 425 to 600
// high.
constexpr float kMaxAspect = 1.2f, kMinAspect = 0.85f;
constexpr float kUnderReach = 220.0f;
constexpr float kRowKeyGap = 3.0f;
constexpr float kGutterBandLow = 0.25f, kGutterBandHigh = 0.75f;
constexpr float kMinGutter = 8.0f;
constexpr std::size_t kMinAlignedRows = 4;
constexpr float kClusterReach = 20.0f;
// The band of text starts 60 to 120 below the image's bottom edge and is at most 130 high, the
// slack at its ends included.
constexpr float kBandMinBelow = 60.0f, kBandMaxBelow = 120.0f, kBandMaxHeight = 130.0f;
// Prose.
constexpr std::size_t kMinProseLetters = 10, kMinProseWords = 3, kMinProseCjk = 10;

// A box may give its corners in either order, so sizes and edges are taken through these helpers
// and not from y0 or y1 directly.
float bw(const Box& b) { return std::fabs(b.x1 - b.x0); }
float bh(const Box& b) { return std::fabs(b.y1 - b.y0); }
float bbottom(const Box& b) { return std::fmin(b.y0, b.y1); }
float btop(const Box& b) { return std::fmax(b.y0, b.y1); }
float bcx(const Box& b) { return (b.x0 + b.x1) * 0.5f; }
float bcy(const Box& b) { return (b.y0 + b.y1) * 0.5f; }

std::string boxes_text(const std::vector<Box>& boxes) {
  std::string s = "[";
  for (const auto& b : boxes) s += fmt::format("{}({}, {}, {}, {})", s.size() > 1 ? ", " : "", b.x0, b.y0, b.x1, b.y1);
  return s + "]";
}

// Whole blocks are taken, so ideographic punctuation and full-width forms count along with Hangul,
// kana and ideographs.
bool is_cjk_char(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0x3040 && c <= 0x30FF) ||
         (c >= 0x3130 && c <= 0x318F) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Looks for images staggered on both sides of the split, then sets the band from the highest
// image's top down to the lowest text beside the split. The row counts of the two sides go to
// finish_paired_image_flow, which has the last word.
std::optional<FlowSplit> paired_flow(const std::vector<common::TextItem>& items, const std::vector<Box>& images, float split,
                                     float page_left, float page_right) {
  const float w = page_right - page_left;
  std::vector<Box> qualifying, wide;
  for (const auto& b : images) {
    // An image may touch the split but not cross it. The size tests are negated so that a NaN size
    // is rejected too.
    const bool one_side = split >= std::fmax(b.x0, b.x1) || split <= std::fmin(b.x0, b.x1);
    if (!one_side || !(bw(b) >= kMinImageWidth) || !(bh(b) >= kMinImageHeight)) continue;
    qualifying.push_back(b);
    if (bw(b) >= kWideImageShare * w) wide.push_back(b);
  }
  if (qualifying.size() < kMinImages || wide.size() < kMinImages) return std::nullopt;
  bool any_left = false, any_right = false;
  for (const auto& b : qualifying) (bcx(b) < split ? any_left : any_right) = true;
  if (!any_left || !any_right) return std::nullopt;
  float lo = std::numeric_limits<float>::infinity(), hi = -std::numeric_limits<float>::infinity();
  for (const auto& b : wide) {
    // The extent of the wide images alone, for the spread test; the top of the band comes from all
    // qualifying images further down.
    lo = std::fmin(lo, bbottom(b));
    hi = std::fmax(hi, btop(b));
  }
  // Duplicates of an earlier box cannot add a pair.
  std::vector<Box> distinct;
  std::set<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t>> seen;
  for (const auto& b : wide)
    if (seen.insert({common::total_order_key(b.x0), common::total_order_key(b.y0), common::total_order_key(b.x1),
                     common::total_order_key(b.y1)})
            .second)
      distinct.push_back(b);
  bool pair = false;
  for (std::size_t k = 0; k < distinct.size() && !pair; ++k)
    for (std::size_t j = k + 1; j < distinct.size() && !pair; ++j) {
      const Box &a = distinct[k], &b = distinct[j];
      if ((bcx(a) < split) == (bcx(b) < split)) continue;
      // With images at heights 500-600 on one side and 400-480 on the other, the centres are 110
      // apart where 40 is enough, and the gap of 20 is within the 50 allowed, so they pair.
      if (!(std::fabs(bcy(a) - bcy(b)) >= kMinStagger * std::fmin(bh(a), bh(b)))) continue;
      // Stays 0 when the two overlap in height.
      float gap = 0;
      if (bbottom(b) > btop(a)) gap = bbottom(b) - btop(a);
      else if (btop(b) < bbottom(a)) gap = bbottom(a) - btop(b);
      pair = gap <= kMaxPairGap * std::fmax(bh(a), bh(b));
    }
  if (!pair) return std::nullopt;
  if (hi - lo < kMinImageSpread * w) return std::nullopt;
  float top = -std::numeric_limits<float>::infinity();
  for (const auto& b : qualifying) top = std::fmax(top, btop(b));
  top += kBandSlack;
  // Items running across the split do not lower the band, so a foot line over both columns leaves
  // its bottom alone. If no item stays to one side, bottom remains infinite and there is no flow.
  float bottom = std::numeric_limits<float>::infinity();
  for (const auto& it : items)
    if (it.y <= top && (it.x >= split || item_right(it) <= split)) bottom = std::fmin(bottom, it.y);
  bottom -= kBandSlack;
  if (!std::isfinite(bottom)) return std::nullopt;
  std::vector<float> ly, ry;
  for (const auto& it : items) {
    // Unlike for the bottom edge, an item across the split does count here, on the side of its
    // midpoint.
    if (!(it.y <= top)) continue;
    (item_mid(it) < split ? ly : ry).push_back(it.y);
  }
  // Counts rows, sorting the heights in place. Each is compared with the height that opened the
  // current row, not with its neighbour: 100, 102 and 104 make two rows, as 104 is more than
  // kRowDedup from 100.
  auto rows = [](std::vector<float>& ys) {
    common::sort_f32_asc(ys);
    std::size_t n = 0;
    float last = 0;
    for (float y : ys)
      if (n == 0 || !(std::fabs(y - last) <= kRowDedup)) {
        ++n;
        last = y;
      }
    return n;
  };
  const std::size_t nl = rows(ly), nr = rows(ry);
  auto r = finish_paired_image_flow(nl, nr, {split, bottom, top});
  if (r && !items.empty())
    layout::log::reading_order().debug(
        "page {}: paired-image flow qualifying_images={} rows={}/{} split={} page=[{}..{}] y=[{}..{}] images={}",
        items.front().page, qualifying.size(), nl, nr, split, page_left, page_right, bottom, top, boxes_text(qualifying));
  return r;
}

// Finds the split without a known column boundary: it gathers the text under the single large
// image into rows, takes each row's widest gap between two pieces of prose, and looks for a
// position that enough of these gaps share.
std::optional<FlowSplit> full_width_flow(const std::vector<common::TextItem>& items, const std::vector<Box>& images,
                                         float page_left, float page_right) {
  const float w = page_right - page_left;
  std::vector<Box> full;
  for (const auto& b : images)
    if (bh(b) >= kFullMinHeight && bw(b) >= kFullWidthShare * w) full.push_back(b);
  if (full.size() != 1) return std::nullopt;
  const Box& img = full.front();
  const float iw = bw(img), ih = bh(img);
  if (ih > kMaxAspect * iw || iw < kFullMinShare * w || ih < kMinAspect * iw) return std::nullopt;
  const float ib = bbottom(img);
  if (!std::isfinite(ib)) return std::nullopt;
  std::vector<std::pair<float, const common::TextItem*>> under;
  for (const auto& it : items)
    if (ib - kUnderReach <= it.y && it.y < ib) under.emplace_back(extractor::line_key(it), &it);
  // Highest first, so an item needs comparing with the last row alone.
  common::sort_f32_keyed_desc(under);
  struct Row {
    std::vector<const common::TextItem*> items;
    double key_sum = 0;
    float key = 0;
  };
  std::vector<Row> rows;
  for (const auto& [k, it] : under) {
    // The key is the mean of the row's items, so a row can drift: after 100 and 98 the mean is 99,
    // and 96.5 still joins although it is 3.5 from the first.
    if (!rows.empty() && std::fabs(rows.back().key - k) <= kRowKeyGap) {
      Row& r = rows.back();
      r.items.push_back(it);
      r.key_sum += k;
      r.key = static_cast<float>(r.key_sum / static_cast<double>(r.items.size()));
    } else {
      rows.push_back({{it}, k, k});
    }
  }
  const float band_lo = page_left + kGutterBandLow * w, band_hi = page_left + kGutterBandHigh * w;
  std::vector<std::pair<float, float>> aligned;  // gutter centre, row key
  for (auto& r : rows) {
    if (r.items.size() < 2) continue;
    // Gaps are read between neighbours, which needs the items from left to right.
    common::stable_sort(r.items, [](const common::TextItem* a, const common::TextItem* b) { return common::total_less(a->x, b->x); });
    std::optional<std::pair<float, float>> best;  // width, centre
    for (std::size_t i = 0; i + 1 < r.items.size(); ++i) {
      const float end = item_right(*r.items[i]), next = r.items[i + 1]->x;
      const float gap = next - end, centre = (end + next) * 0.5f;
      if (!(gap >= kMinGutter) || !(centre >= band_lo && centre <= band_hi)) continue;
      layout::ItemRefs l, rr;
      for (const common::TextItem* it : r.items) (item_mid(*it) < centre ? l : rr).push_back(it);
      // Both sides of the gap must read as text, so a row of figures or short labels does not vote
      // for a gutter.
      if (!is_prose_like_text(l) || !is_prose_like_text(rr)) continue;
      // Of equally wide gaps the rightmost wins.
      if (!best || gap >= best->first) best = {{gap, centre}};
    }
    if (best) aligned.emplace_back(best->second, r.key);
  }
  if (aligned.size() < kMinAlignedRows) return std::nullopt;
  struct Cluster {
    std::vector<std::pair<float, float>> rows;
    double sum = 0;
    // Needs at least one row; a new cluster gets its first right after it is made, before any mean
    // is taken.
    float mean() const { return static_cast<float>(sum / static_cast<double>(rows.size())); }
  };
  std::vector<Cluster> clusters;
  for (const auto& a : aligned) {
    Cluster* home = nullptr;
    for (auto& c : clusters)
      if (std::fabs(c.mean() - a.first) <= kClusterReach) {
        home = &c;
        break;
      }
    if (!home) home = &clusters.emplace_back();
    home->rows.push_back(a);
    home->sum += a.first;
  }
  const Cluster* best = nullptr;
  for (const auto& c : clusters)
    if (!best || c.rows.size() >= best->rows.size()) best = &c;
  if (best->rows.size() < kMinAlignedRows) return std::nullopt;
  float top = -std::numeric_limits<float>::infinity(), bottom = std::numeric_limits<float>::infinity();
  for (const auto& r : best->rows) {
    top = std::fmax(top, r.second);
    bottom = std::fmin(bottom, r.second);
  }
  top += kBandSlack;
  bottom -= kBandSlack;
  const float split = best->mean();
  // The slack is already in top: a highest row 80 under the image is tested as 77.
  if (ib - top < kBandMinBelow || ib - top > kBandMaxBelow) return std::nullopt;
  if (top - bottom > kBandMaxHeight) return std::nullopt;
  if (!items.empty())
    layout::log::reading_order().debug(
        "page {}: full-width image flow images={} aligned_rows={} split={} page=[{}..{}] image_bottom={} y=[{}..{}] "
        "full_width={}",
        items.front().page, images.size(), best->rows.size(), split, page_left, page_right, ib, bottom, top,
        boxes_text(full));
  return FlowSplit{split, bottom, top};
}

}  // namespace

// The items are joined with spaces first, so that words in neighbouring items stay apart. "Annual
// sales report" passes with 17 letters in 3 words; "12 345 678" has the words but no letters.
bool is_prose_like_text(const layout::ItemRefs& items) {
  std::string joined;
  for (const common::TextItem* it : items) {
    if (!joined.empty()) joined += ' ';
    joined.append(extractor::chars::trim(it->text));
  }
  std::size_t letters = 0, cjk = 0, words = 0;
  bool in_word = false;
  for (char32_t c : extractor::chars::to_u32(joined)) {
    letters += extractor::chars::is_letter(c);
    // Such scripts are often written without spaces, so a whole line may count as one word; enough
    // of these characters stand in for the word count.
    cjk += is_cjk_char(c);
    const bool ws = extractor::chars::is_white_space(c);
    if (!ws && !in_word) ++words;
    in_word = !ws;
  }
  return letters >= kMinProseLetters && (words >= kMinProseWords || cjk >= kMinProseCjk);
}

std::optional<FlowSplit> finish_paired_image_flow(std::size_t left_rows, std::size_t right_rows, FlowSplit found) {
  if (left_rows < kMinSideRows || right_rows < kMinSideRows) return std::nullopt;
  const float lesser = static_cast<float>(std::min(left_rows, right_rows));
  const float greater = static_cast<float>(std::max<std::size_t>(std::max(left_rows, right_rows), 1));
  // The flow is kept only where the sides are clearly uneven: 5 rows against 10 give 0.5 and pass,
  // 6 against 10 give 0.6 and do not.
  if (!(lesser / greater < kMaxRowShare)) return std::nullopt;
  return found;
}

std::optional<FlowSplit> image_flow_split(const std::vector<common::TextItem>& items, const std::vector<layout::Box>& images,
                                          bool two_columns, float boundary) {
  if (items.empty() || images.empty()) return std::nullopt;
  float left = std::numeric_limits<float>::infinity(), right = -std::numeric_limits<float>::infinity();
  for (const auto& it : items) {
    left = std::fmin(left, it.x);
    right = std::fmax(right, item_right(it));
  }
  for (const auto& b : images) {
    // Images widen the page too, so the shares of its width are measured over text and pictures
    // together.
    left = std::fmin(left, std::fmin(b.x0, b.x1));
    right = std::fmax(right, std::fmax(b.x0, b.x1));
  }
  // Also guards the shares below against a zero or infinite width.
  if (!std::isfinite(left) || !std::isfinite(right) || !(right > left)) return std::nullopt;
  const float w = right - left;
  // The boundary counts only when two columns were found. When the paired flow finds nothing, the
  // full-width flow is still tried, which works out its own split.
  if (two_columns && left + kSplitLow * w <= boundary && boundary <= left + kSplitHigh * w)
    if (auto r = paired_flow(items, images, boundary, left, right)) return r;
  return full_width_flow(items, images, left, right);
}

}  // namespace folioscan::layout::reading_order
