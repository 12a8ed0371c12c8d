// Run assembly: the page's raw items (one per shown string) become its text
// runs: separately drawn accents are composed into their letters, items are
// grouped into lines and ordered (right-to-left lines into logical order), and
// each line's items are merged into runs with the right spaces.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/extractor/clip_tracker.h"
#include "folioscan/extractor/vertical_rules.h"

namespace folioscan::extractor {

// Items looked at per line by the scans that walk back from an item.
inline constexpr std::size_t kMaxLineLookback = 64;
// Items a letter-spaced chain may run over from its first letter.
inline constexpr std::size_t kMaxChainItems = 256;

struct LinePlan {
  std::vector<const common::TextItem*> items;
  std::vector<std::string> texts;
  std::vector<std::size_t> visual_order;
  std::vector<float> gaps;
  bool word_gap_known = false;
  float word_gap_ratio = 0;
  std::uint32_t page = 0;
  float y = 0;
  bool keep_content_order = false;
  bool right_to_left = false;
};

std::vector<common::TextItem> assemble_text_runs(std::vector<common::TextItem> items, std::vector<std::optional<ClipRect>> clips,
                                         bool use_bidi_text, const std::vector<std::uint8_t>& actual_text_mask,
                                         const VerticalRules& rules = VerticalRules());

float capped_item_width(const common::TextItem& item);
bool is_mark_item(const common::TextItem& item);
bool is_bullet_glyph_text(std::string_view text);

// The merging stage: the plans in their final order to runs.
std::vector<common::TextItem> merge_line_runs(const std::vector<LinePlan>& plans,
                                      const std::vector<std::optional<ClipRect>>& clips,
                                      const std::vector<common::TextItem>& items,
                                      const VerticalRules& rules = VerticalRules());

}  // namespace folioscan::extractor
