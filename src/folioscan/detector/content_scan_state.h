// The state of one page's content scan: the slice of the graphics and text
// state the page classification needs (matrices, clip and path boxes, render
// mode, pattern colours), the graphics state stack, the page-wide counters,
// the clip-text bookkeeping, the coverage mask, and the expansion caches and
// budgets. Form XObjects and their content share the page's state; a tiling
// pattern's check runs in a state of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "folioscan/detector/geometry.h"
#include "folioscan/pdf/document.h"

namespace folioscan::detector::content_scan {

// Decoded content bytes one page scan may use, and at most per stream.
inline constexpr std::uint64_t kByteBudget = 33554432;
inline constexpr std::uint64_t kMaxFetchBytes = 8388608;
// Form XObjects expanded plus tiling patterns examined per page.
inline constexpr std::uint64_t kMaxExpansions = 1000;
// Saved graphics states ("q" and forms) at once; this also bounds how deeply
// forms nest, since every expansion saves a state.
inline constexpr std::size_t kMaxSavedStates = 256;
// Decoded and masked form content kept for forms drawn again.
inline constexpr std::uint64_t kMaxFormCacheBytes = 8388608;
// Completed clip-text blocks per graphics state level; later ones merge
// into the last.
inline constexpr std::size_t kMaxClipBlocks = 256;
// Clip-text blocks tested by reveals over one page. Every painting operator
// tests the blocks of every saved level (up to 256 x 256), so a hostile
// page could otherwise make the scan quadratic; past this many tests the
// scan stops revealing and marks itself truncated.
inline constexpr std::uint64_t kMaxClipBlockTests = 16777216;
// The coverage mask is kGridCells x kGridCells cells over the page box.
inline constexpr int kGridCells = 64;

// Where render-mode-7 text lies: somewhere unknown (taken as everywhere),
// nowhere inside the clip, or inside a box.
struct ClipTextExtent {
  enum class Kind : std::uint8_t { Anywhere, Empty, Box };
  Kind kind = Kind::Empty;
  Rectangle box;  // Box only

  static ClipTextExtent anywhere() { return {Kind::Anywhere, {}}; }
  static ClipTextExtent empty() { return {Kind::Empty, {}}; }
  static ClipTextExtent of(const Rectangle& r) { return {Kind::Box, r}; }
  // Anywhere absorbs all, Empty is neutral, two boxes join.
  ClipTextExtent combined(const ClipTextExtent& other) const;
};

struct ClipTextBlock {
  ClipTextExtent extent;
  std::uint32_t shows = 0;
};

struct SavedGraphicsState {
  std::optional<double> font_size;
  std::vector<ClipTextBlock> clip_blocks;
  Matrix64 ctm;
  Rectangle clip_box;
  double leading = 0;
  bool fill_paints_image = false;
  bool stroke_paints_image = false;
  std::uint8_t render_mode = 0;
};

// A form's decoded content and its masked copy, shared between the cache and
// the scan running over it.
struct FormContent {
  std::string decoded;
  std::string masked;
};

using CoverageMask = std::array<std::uint64_t, kGridCells>;  // row 0 the bottom band, bit 0 the left band
using PatternKey = std::pair<pdf::ObjectId, std::vector<pdf::ObjectId>>;

struct ContentScanState {
  // Every field at its start value; the clip is the page box.
  ContentScanState(const pdf::Document& document, const Rectangle& page_box, bool expand_xobjects);

  // Setting.
  const pdf::Document* document;
  Rectangle page_box;
  bool expand_xobjects;
  bool check_patterns = true;

  // Path and clip.
  std::optional<Rectangle> path_box;
  Rectangle clip_box;
  bool clip_pending = false;
  Matrix64 ctm;

  // Text.
  std::optional<double> font_size;
  double leading = 0;
  std::uint8_t render_mode = 0;
  bool text_matrix_set = false;
  Matrix64 text_matrix;
  Matrix64 line_matrix;

  // Colour: the current colour is a tiling pattern that paints an image.
  bool fill_paints_image = false;
  bool stroke_paints_image = false;

  // Graphics state stack.
  std::vector<SavedGraphicsState> saved_states;
  std::uint32_t unpushed_saves = 0;
  std::size_t base_depth = 0;  // "Q" never pops below this depth

  // Counters over the whole page, forms included.
  std::uint32_t text_shows = 0;
  std::uint32_t invisible_shows = 0;

  // Clip text.
  ClipTextExtent clip_extent;
  std::uint32_t clip_shows = 0;
  std::vector<ClipTextBlock> clip_blocks;
  std::uint32_t pending_clip_shows = 0;
  std::uint64_t clip_block_tests = 0;

  // Coverage.
  CoverageMask coverage{};
  double image_area = 0;
  bool image_painted = false;
  bool image_visible = false;

  // Expansion.
  std::vector<pdf::ObjectId> expansion_stack;  // innermost last
  std::uint64_t expansions = 0;
  std::uint64_t bytes_used = 0;
  std::uint64_t byte_budget = kByteBudget;
  std::map<pdf::ObjectId, std::shared_ptr<const FormContent>> form_cache;
  std::uint64_t form_cache_bytes = 0;
  std::map<PatternKey, bool> pattern_verdicts;
  bool budget_exhausted = false;
  bool truncated = false;  // content was left out: a limit, the budget or a full state stack
};

// "q": saves the graphics state (the level's completed clip-text blocks move
// with it), or counts the save as unpushed when the stack is full.
void push_graphics_state(ContentScanState& state);
// "Q": restores the last saved state, never below the base depth; the
// level's clip-text blocks are dropped (their shows stay invisible).
void pop_graphics_state(ContentScanState& state);

}  // namespace folioscan::detector::content_scan
