// Clip tracking and the clip tests of items.
#include "folioscan/extractor/clip_tracker.h"
#include "folioscan/extractor/keyword.h"

#include <algorithm>
#include <cmath>

namespace folioscan::extractor {
namespace {

// Follows the clip through a content stream, one operator at a time, and compares text items with
// the rectangles recorded for them. A path is gathered as pending, W marks it as a clip, and the
// next painting operator applies it and clears both. An irregular clip stays irregular until Q
// restores a saved one. The item tests are stateless and answer false whenever a rectangle or a
// reliable measurement is missing, so doubt keeps text.
constexpr float kClipSlack = 0.01f;

// Vertically only y itself is tested, not y plus the height, so a run may rise above its clip and
// still count as inside.
bool inside_own_clip(const common::TextItem& it, const ClipRect& c) {
  return common::is_upright(it.rotation) && it.measured_width && it.width > 0 && std::isfinite(it.x) && std::isfinite(it.y) &&
         std::isfinite(it.width) && it.x >= c.x0 - kClipSlack && it.x + it.width <= c.x1 + kClipSlack &&
         it.y >= c.y0 - kClipSlack && it.y <= c.y1 + kClipSlack;
}

}  // namespace

void ClipTracker::observe(std::string_view name, const std::vector<ContentObject>& o, const Matrix& ctm) {
  const Keyword op(name);
  if (op == "q") {
    // Past the depth cap a q is only counted, so that its Q uses up the count and leaves the stack
    // entries to the outer levels they belong to.
    if (stack_.size() < kMaxClipStackDepth) stack_.push_back(clip_);
    else ++unsaved_;
  } else if (op == "Q") {
    if (unsaved_ > 0) {
      --unsaved_;
    } else if (stack_.empty()) {
      clip_.kind = Kind::Irregular;
    } else {
      clip_ = stack_.back();
      stack_.pop_back();
    }
  } else if (op == "cm") {
    bool ok = o.size() == 6;
    for (const auto& x : o) ok = ok && x.number() && std::isfinite(*x.number());
    if (!ok) clip_.kind = Kind::Irregular;
  } else if (op == "re") {
    // Only a lone rectangle qualifies: a second re before painting finds the path no longer empty
    // and makes it complex, as does a rotating or skewing matrix.
    bool ok = pending_ == Pending::Nothing && o.size() == 4 && ctm.b == 0 && ctm.c == 0;
    for (float v : {ctm.a, ctm.b, ctm.c, ctm.d, ctm.e, ctm.f}) ok = ok && std::isfinite(v);
    for (const auto& x : o) ok = ok && x.number();
    if (ok) {
      const float x = *o[0].number(), y = *o[1].number(), w = *o[2].number(), h = *o[3].number();
      const float xa = ctm.a * x + ctm.e, xb = ctm.e + ctm.a * (x + w);
      const float ya = ctm.d * y + ctm.f, yb = ctm.f + ctm.d * (y + h);
      // A negative scale swaps the edges, hence min and max: with a = -2, e = 100, x = 5 and w =
      // 20, xa is 90 and xb is 50, giving x0 = 50 and x1 = 90.
      ClipRect r{std::min(xa, xb), std::min(ya, yb), std::max(xa, xb), std::max(ya, yb)};
      if (std::isfinite(xa) && std::isfinite(xb) && std::isfinite(ya) && std::isfinite(yb) && r.x1 > r.x0 &&
          r.y1 > r.y0) {
        pending_ = Pending::Rect;
        pending_rect_ = r;
        return;
      }
    }
    pending_ = Pending::Complex;
  } else if (op == "m" || op == "l" || op == "c" || op == "v" || op == "y" || op == "h") {
    pending_ = Pending::Complex;
  } else if (op == "W" || op == "W*") {
    clip_requested_ = true;
  } else if (op == "f" || op == "F" || op == "f*" || op == "B" || op == "B*" || op == "b" || op == "b*" ||
             op == "s" || op == "S" || op == "n") {
    if (clip_requested_) {
      if (clip_.kind == Kind::None) {
        if (pending_ == Pending::Rect) clip_ = Clip{Kind::Rect, pending_rect_};
        else clip_.kind = Kind::Irregular;
      } else if (clip_.kind == Kind::Rect) {
        if (pending_ == Pending::Rect) {
          ClipRect r{std::max(clip_.rect.x0, pending_rect_.x0), std::max(clip_.rect.y0, pending_rect_.y0),
                     std::min(clip_.rect.x1, pending_rect_.x1), std::min(clip_.rect.y1, pending_rect_.y1)};
          // Clips from 0 to 100 and from 50 to 150 leave 50 to 100. An empty intersection becomes
          // irregular, so it removes no text.
          if (r.x1 > r.x0 && r.y1 > r.y0) clip_.rect = r;
          else clip_.kind = Kind::Irregular;
        } else {
          clip_.kind = Kind::Irregular;
        }
      }
    }
    pending_ = Pending::Nothing;
    clip_requested_ = false;
  } else if (op == "Tr") {
    // Text rendering modes 4 to 7 add the glyphs to the clipping path, which takes effect at ET.
    if (!o.empty() && o[0].number() && *o[0].number() >= 4) {
      clip_.kind = Kind::Irregular;
      text_clip_ = true;
    }
  } else if (op == "ET") {
    if (text_clip_) {
      // Set again here because a Q since the Tr may have restored a rectangle.
      clip_.kind = Kind::Irregular;
      text_clip_ = false;
    }
  }
}

std::optional<ClipRect> ClipTracker::text_clip() const {
  if (clip_.kind == Kind::Rect && !text_clip_) return clip_.rect;
  return std::nullopt;
}

bool item_outside_clip(const common::TextItem& it, const std::optional<ClipRect>& clip) {
  if (!clip || it.kind != common::TextItemKind::Text || !common::is_upright(it.rotation) || !it.measured_width) return false;
  if (!(it.width > 0) || !(it.height > 0)) return false;
  if (!std::isfinite(it.x) || !std::isfinite(it.y) || !std::isfinite(it.width) || !std::isfinite(it.height))
    return false;
  // The margin absorbs loose measurements: a run at x = 100, 50 wide and 12 high, has m = 3, so
  // horizontally it is outside only if the clip starts at 153 or later or ends at 97 or earlier.
  const float m = 0.25f * it.height;
  return clip->x0 >= it.x + it.width + m || clip->x1 <= it.x - m || clip->y0 >= it.y + it.height + m ||
         clip->y1 <= it.y - m;
}

bool items_in_separate_clips(const common::TextItem& a, const std::optional<ClipRect>& ca, const common::TextItem& b,
                             const std::optional<ClipRect>& cb) {
  if (!ca || !cb) return false;
  // Only a horizontal gap counts; clips stacked one above the other are not apart.
  const bool apart = cb->x0 > ca->x1 + kClipSlack || ca->x0 > cb->x1 + kClipSlack;
  return apart && inside_own_clip(a, *ca) && inside_own_clip(b, *cb);
}

}  // namespace folioscan::extractor
