// Clip-text blocks of the content scan.
#include "folioscan/detector/clip_text.h"

#include <cstdint>
#include <vector>

#include "folioscan/detector/scan_geometry.h"

namespace folioscan::detector::content_scan {
namespace {

// An Anywhere extent is reached by every paint, and an Empty one by none, not even a paint of
// unknown place. A Box is reached when the region touches it, or when there is no region, since
// such a paint might lie anywhere.
bool reached(const ClipTextExtent& e, const std::optional<Rectangle>& region) {
  switch (e.kind) {
    case ClipTextExtent::Kind::Anywhere:
      return true;
    case ClipTextExtent::Kind::Empty:
      return false;
    case ClipTextExtent::Kind::Box:
      return !region || touches(*region, e.box);
  }
  return false;
}

// Removes the reached blocks, keeping the others in order; their shows.
std::uint32_t take_reached(std::vector<ClipTextBlock>& blocks, const std::optional<Rectangle>& region) {
  std::uint32_t shows = 0;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (reached(blocks[i].extent, region)) {
      shows += blocks[i].shows;
    } else {
      // Compacts in place: kept never runs ahead of i, so a block is written only to a slot that
      // has already been read.
      blocks[kept++] = blocks[i];
    }
  }
  blocks.resize(kept);
  return shows;
}

}  // namespace

void add_clip_show(ContentScanState& st, const std::optional<Rectangle>& run_box) {
  ++st.clip_shows;
  // A show without a box stays Anywhere, and combined() lets Anywhere absorb all else, so one such
  // show lets any paint reveal the whole block.
  ClipTextExtent e = ClipTextExtent::anywhere();
  if (run_box) {
    const Rectangle i = intersection(*run_box, st.clip_box);
    // A run wholly outside the clip adds Empty, which leaves the gathered extent as it was; the
    // show itself is still counted.
    e = has_positive_extent(i) ? ClipTextExtent::of(i) : ClipTextExtent::empty();
  }
  st.clip_extent = st.clip_extent.combined(e);
}

void close_clip_block(ContentScanState& st) {
  if (st.clip_shows == 0) return;
  st.pending_clip_shows += st.clip_shows;
  if (st.clip_blocks.size() < kMaxClipBlocks) {
    st.clip_blocks.push_back({st.clip_extent, st.clip_shows});
  } else {
    // The level is full, so the last block takes in the new one. Its box grows to enclose both,
    // and a paint that touches either part then reveals the shows of both.
    ClipTextBlock& last = st.clip_blocks.back();
    last.shows += st.clip_shows;
    last.extent = last.extent.combined(st.clip_extent);
  }
  st.clip_shows = 0;
  st.clip_extent = ClipTextExtent::empty();
}

void reveal_clip_text(ContentScanState& st, const std::optional<Rectangle>& region) {
  if (st.pending_clip_shows == 0) return;
  std::uint64_t blocks = st.clip_blocks.size();
  for (const SavedGraphicsState& saved : st.saved_states) blocks += saved.clip_blocks.size();
  // The blocks of all levels are charged before any is tested, so one paint tests either every
  // level or none.
  if (st.clip_block_tests + blocks > kMaxClipBlockTests) {
    st.truncated = true;
    return;
  }
  st.clip_block_tests += blocks;
  std::uint32_t shows = take_reached(st.clip_blocks, region);
  for (SavedGraphicsState& saved : st.saved_states) shows += take_reached(saved.clip_blocks, region);
  // Both counters drop by the same number because a completed block's shows are in both. Shows of
  // a text object still open are only in clip_shows and wait for close_clip_block().
  st.pending_clip_shows -= shows;
  st.invisible_shows -= shows;
}

}  // namespace folioscan::detector::content_scan
