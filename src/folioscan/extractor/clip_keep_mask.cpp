// The keep mask of the clip filter, with a trace line per run left out.
#include "folioscan/extractor/clip_keep_mask.h"

#include <algorithm>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/extraction_log.h"

namespace folioscan::extractor::clip_boundaries {

// Tests the runs of a range against their clips and appends the verdicts, keeping what the mask
// already held, so calls over consecutive ranges build one mask. Dropped runs still add a flag,
// which keeps positions aligned. A start at or past the item count adds nothing.
void clip_keep_mask(const std::vector<common::TextItem>& items, const std::vector<std::optional<ClipRect>>& clips,
                    std::size_t start, std::size_t end, ClipKeepMask& mask) {
  end = std::min(end, items.size());
  auto& log = extractor::log::clip_boundaries();
  for (std::size_t i = start; i < end; ++i) {
    const common::TextItem& it = items[i];
    const bool keep = !item_outside_clip(it, i < clips.size() ? clips[i] : std::nullopt);
    if (!keep && log.should_log(spdlog::level::trace))
      log.trace("run painted outside its clip left out: {} chars at ({}, {}) {}x{}", chars::char_count(it.text), it.x,
                it.y, it.width, it.height);
    mask.push_back(keep);
  }
}

}  // namespace folioscan::extractor::clip_boundaries
