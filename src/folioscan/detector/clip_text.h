// Text drawn with render mode 7 only adds to the clip and is drawn nowhere.
// It counts as invisible until something visible is painted through it, which
// reveals it. Shows of a text object gather into one block at "ET"; blocks
// follow the graphics state stack, and a level's blocks are dropped at its "Q".
#pragma once

#include <optional>

#include "folioscan/detector/content_scan_state.h"

namespace folioscan::detector::content_scan {

// A render-mode-7 show with its text run box (none when it has no box); the
// show is already counted as invisible.
void add_clip_show(ContentScanState& state, const std::optional<Rectangle>& run_box);

// "ET": the text object's clip text becomes a completed block.
void close_clip_block(ContentScanState& state);

// Something visible was painted over the region (none: a region of unknown
// place): completed blocks it reaches, at every level, are no longer invisible.
void reveal_clip_text(ContentScanState& state, const std::optional<Rectangle>& region);

}  // namespace folioscan::detector::content_scan
