// Rectangular clip regions as the content sets them ("re" then "W n" under an
// axis-parallel CTM, nested by intersection), so that text painted outside its
// clip can be left out at the end of the page. Anything else that clips makes
// the region irregular, and irregular regions never remove text.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/extractor/content_object.h"
#include "folioscan/extractor/matrix.h"

namespace folioscan::extractor {

struct ClipRect {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Saved clips kept at most; deeper "q" levels share the innermost one.
inline constexpr std::size_t kMaxClipStackDepth = 4096;

class ClipTracker {
 public:
  // Runs before the operator's dispatch, with the CTM in force before it.
  void observe(std::string_view op, const std::vector<ContentObject>& operands, const Matrix& ctm);
  // The clip rectangle of the current text-showing operation, if it is one.
  std::optional<ClipRect> text_clip() const;

 private:
  enum class Kind : std::uint8_t { None, Rect, Irregular };
  struct Clip {
    Kind kind = Kind::None;
    ClipRect rect;
  };
  enum class Pending : std::uint8_t { Nothing, Rect, Complex };
  Clip clip_;
  Pending pending_ = Pending::Nothing;
  ClipRect pending_rect_;
  bool clip_requested_ = false;
  bool text_clip_ = false;
  std::vector<Clip> stack_;
  std::size_t unsaved_ = 0;
};

bool item_outside_clip(const common::TextItem& item, const std::optional<ClipRect>& clip);
bool items_in_separate_clips(const common::TextItem& a, const std::optional<ClipRect>& ca, const common::TextItem& b,
                             const std::optional<ClipRect>& cb);

}  // namespace folioscan::extractor
