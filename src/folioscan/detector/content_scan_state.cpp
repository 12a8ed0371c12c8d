// The content scan's state: start values and the graphics state stack.
#include "folioscan/detector/content_scan_state.h"

#include "folioscan/detector/scan_geometry.h"

namespace folioscan::detector::content_scan {

ClipTextExtent ClipTextExtent::combined(const ClipTextExtent& other) const {
  // Anywhere has to be tested first, since it wins even over Empty. After the three tests both
  // sides are known to be boxes, the only kind whose box means anything.
  if (kind == Kind::Anywhere || other.kind == Kind::Anywhere) return anywhere();
  if (kind == Kind::Empty) return other;
  if (other.kind == Kind::Empty) return *this;
  return of(bounding_union(box, other.box));
}

// Keeps only a pointer to the document, which must outlive the state.
ContentScanState::ContentScanState(const pdf::Document& doc, const Rectangle& box, bool expand)
    : document(&doc), page_box(box), expand_xobjects(expand), clip_box(box) {}

void push_graphics_state(ContentScanState& st) {
  // A save that does not fit is counted so that its "Q" can be matched: with 256 states saved, the
  // next "q" only raises unpushed_saves and the "Q" after it only lowers it, leaving the 256 in
  // place.
  if (st.saved_states.size() >= kMaxSavedStates) {
    ++st.unpushed_saves;
    st.truncated = true;
    return;
  }
  // The path, the text matrices and clip text not yet closed into a block are not saved, so they
  // run on across "q" and "Q".
  SavedGraphicsState saved;
  saved.font_size = st.font_size;
  saved.clip_blocks = std::move(st.clip_blocks);
  // A moved-from vector has unspecified contents; clearing it makes the new level start with no
  // blocks.
  st.clip_blocks.clear();
  saved.ctm = st.ctm;
  saved.clip_box = st.clip_box;
  saved.leading = st.leading;
  saved.fill_paints_image = st.fill_paints_image;
  saved.stroke_paints_image = st.stroke_paints_image;
  saved.render_mode = st.render_mode;
  st.saved_states.push_back(std::move(saved));
}

void pop_graphics_state(ContentScanState& st) {
  // Unpushed saves are the innermost ones, so they are used up before any stored state is
  // restored.
  if (st.unpushed_saves > 0) {
    --st.unpushed_saves;
    return;
  }
  if (st.saved_states.size() <= st.base_depth) return;
  // The level ends: clip text nothing was painted through stays invisible.
  for (const ClipTextBlock& b : st.clip_blocks) st.pending_clip_shows -= b.shows;
  SavedGraphicsState& saved = st.saved_states.back();
  st.font_size = saved.font_size;
  // Replaces the ended level's blocks, whose shows were taken off pending_clip_shows just before.
  // That keeps the counter equal to the shows held in blocks at all levels, which the early return
  // of reveal_clip_text() relies on.
  st.clip_blocks = std::move(saved.clip_blocks);
  st.ctm = saved.ctm;
  st.clip_box = saved.clip_box;
  st.leading = saved.leading;
  st.fill_paints_image = saved.fill_paints_image;
  st.stroke_paints_image = saved.stroke_paints_image;
  st.render_mode = saved.render_mode;
  st.saved_states.pop_back();
}

}  // namespace folioscan::detector::content_scan
