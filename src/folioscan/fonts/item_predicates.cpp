// Clip, width and gap predicates, and the page origin shift.
#include "folioscan/fonts/item_predicates.h"

#include <cmath>

#include "folioscan/fonts/text_classes.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/pdf/object.h"

namespace folioscan::extractor {
namespace {

// Items turned by more than this from upright are not clip-tested.
constexpr float kUprightSlack = 45.0f;
// Share of the item height by which it may overhang its clip.
constexpr float kClipOverhang = 0.25f;
// Bounds of a Widths entry against the advance: at least 70 % of it, at most
// the advance plus 12 % of the font size.
constexpr float kWidthMinShare = 0.7f;
constexpr float kWidthSizeSlack = 0.12f;

}  // namespace

bool is_upright_rotation(float rotation) {
  // fmod keeps the sign of its argument, so a negative angle is lifted by one turn: -30 becomes
  // 330, which passes the upper test (330 >= 315).
  float r = std::fmod(rotation, 360.0f);
  if (r < 0) r += 360.0f;
  return r <= kUprightSlack || r >= 360.0f - kUprightSlack;
}

// Horizontally the whole width has to fit, vertically just the item's y is compared; its height
// plays no part. An unmeasured or non-positive width fails, since the right edge would mean
// nothing.
bool upright_item_box_test(const ClipBox& b, const TextItem& it) {
  if (!is_upright_rotation(it.rotation) || !it.measured_width || !(it.width > 0)) return false;
  if (!std::isfinite(it.x) || !std::isfinite(it.y) || !std::isfinite(it.width)) return false;
  return it.x >= b.x0 - kClipTolerance && it.x + it.width <= b.x1 + kClipTolerance && it.y >= b.y0 - kClipTolerance &&
         it.y <= b.y1 + kClipTolerance;
}

// The entry counts in thousandths of the font size: 500 at size 12 gives 6. Against an advance of
// 6, any result from 4.2 (70 %) to 7.44 (6 + 0.12 * 12) is accepted.
bool width_matches_advance(const pdf::Object& width, float advance, float size) {
  auto w = width.as_number();
  if (!w) return false;
  auto wf = static_cast<float>(*w);
  // Written as negated comparisons so that NaN is refused along with zero and negative values.
  if (!(wf > 0) || !(advance > 0)) return false;
  float s = wf / 1000.0f * size;
  return s >= kWidthMinShare * advance && s <= advance + kWidthSizeSlack * std::fabs(size);
}

const char* page_rotation_name(PageRotation r) {
  switch (r) {
    case PageRotation::Upright: return "Upright";
    case PageRotation::Ccw: return "Ccw";
    case PageRotation::Cw: return "Cw";
  }
  // Reached for a value outside the three enumerators.
  return "Cw";
}

void shift_page_origin(float x0, float y0, float /*x1*/, float /*y1*/, std::vector<TextItem>& items,
                       std::vector<PageRect>& rects, std::vector<PageSegment>& segments, PageRotation rotation) {
  float dx = 0, dy = 0;
  // The lists are already in turned coordinates, so the corner has to be turned before it is
  // subtracted. For a corner at (10, 20) the shift is (-10, -20) upright, (-20, 10) for Ccw and
  // (20, -10) for the remaining case.
  if (rotation == PageRotation::Upright) {
    dx = -x0, dy = -y0;
  } else if (rotation == PageRotation::Ccw) {
    dx = -y0, dy = x0;
  } else {
    dx = y0, dy = -x0;
  }
  if (dx == 0 && dy == 0) return;
  for (auto& it : items) it.x += dx, it.y += dy;
  for (auto& r : rects) r.x += dx, r.y += dy;
  for (auto& s : segments) s.x1 += dx, s.x2 += dx, s.y1 += dy, s.y2 += dy;
}

}  // namespace folioscan::extractor

namespace folioscan::extractor::clip_boundaries {

// Every doubtful case (no rectangle, turned, unmeasured or non-finite item) answers false, which
// makes keep_item_in_clip keep the item.
bool item_outside_clip(const TextItem& it, const ItemClip& clip) {
  if (clip.kind != kRectangularClip || it.kind != TextItemKind::Text) return false;
  if (!is_upright_rotation(it.rotation)) return false;
  if (!it.measured_width || !(it.width > 0) || !(it.height > 0)) return false;
  if (!std::isfinite(it.x) || !std::isfinite(it.y) || !std::isfinite(it.width) || !std::isfinite(it.height)) {
    return false;
  }
  // The margin demands a clear distance: an item 12 high must lie at least 3 units beyond one side
  // of the clip to count as outside.
  const float m = kClipOverhang * it.height;
  return clip.x0 >= it.x + it.width + m || it.x - m >= clip.x1 || clip.y0 >= it.y + it.height + m ||
         it.y - m >= clip.y1;
}

// The two lists run in parallel, and i must be a valid index in both; it is not checked here.
bool keep_item_in_clip(std::size_t i, const std::vector<TextItem>& items, const std::vector<ItemClip>& clips) {
  return !item_outside_clip(items[i], clips[i]);
}

bool in_separate_clips(const TextItem& a, const std::optional<ClipBox>& ba, const TextItem& b,
                       const std::optional<ClipBox>& bb) {
  if (!ba || !bb) return false;
  // Horizontal separation alone counts; boxes one above the other are not apart.
  const bool apart = bb->x0 > ba->x1 + kClipTolerance || ba->x0 > bb->x1 + kClipTolerance;
  return apart && upright_item_box_test(*ba, a) && upright_item_box_test(*bb, b);
}

}  // namespace folioscan::extractor::clip_boundaries

namespace folioscan::extractor::word_gaps {
namespace {

// Ideographs, kana, CJK punctuation and full-width forms. Hangul syllables are not in these
// ranges, so Korean text can still get spaces.
bool is_cjk(char32_t c) {
  return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

bool is_closing_punctuation(char32_t c) {
  switch (c) {
    case '!': case '%': case ')': case ',': case '.': case ':': case ';': case '?': case ']': case '}':
    case 0x00BB: case 0x2019: case 0x201D:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool space_allowed_between(std::optional<char32_t> p, std::optional<char32_t> n) {
  if (!p || !n) return false;
  if (text::is_white_space(*p) || text::is_white_space(*n)) return false;
  if (is_cjk(*p) || is_cjk(*n)) return false;
  if (text_utils::is_rtl_char(*p) || text_utils::is_rtl_char(*n)) return false;
  // Closing punctuation blocks a space in front of it, not after it: none between "a" and ",", but
  // one may go between "," and "b".
  return !is_closing_punctuation(*n);
}

}  // namespace folioscan::extractor::word_gaps
