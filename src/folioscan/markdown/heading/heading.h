// Heading levels: the document's heading size tiers, the level a font size
// earns against them, two line measures (dominant size, mostly bold), the
// heading-sequence pass that promotes lines sharing a sidebar style or a
// numbering hierarchy, and roman numerals for numbering tokens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::markdown::heading {

using layout::TextLine;
using LineIndexSet = std::unordered_set<std::size_t>;
// Line index to heading level 1..6.
using HeadingLevels = std::unordered_map<std::size_t, std::uint32_t>;

// The style under which the sequence pass groups candidate lines.
struct VisualStyle {
  std::string font;          // the line's dominant font name
  std::int32_t x_bucket = 0;  // first item's x / 24, rounded half away from zero
  bool bold = false;          // mostly bold

  bool operator==(const VisualStyle&) const = default;
};

struct VisualStyleHash {
  std::size_t operator()(const VisualStyle& s) const;
};

// "VisualStyle { font: .., x_bucket: .., bold: .. }", for trace logs.
std::string debug_string(const VisualStyle& style);

// The font size carrying most characters (x 10, one decimal); ties go to the
// larger size. None only for a line without items.
std::optional<float> line_dominant_size(const TextLine& line);
// The font name carrying most characters; ties go to the smallest name.
std::string line_dominant_font(const TextLine& line);

// Lines not larger than the body that still act as headings: a distinctive
// sidebar style repeated apart on one page, or numbered lines whose numbers
// nest ("2." ... "2.1."). `excluded` lines are not considered; `isolated`
// only shows in the trace log.
HeadingLevels promote_heading_sequences(const std::vector<TextLine>& lines, float base,
                                        const std::vector<float>& tiers, const LineIndexSet& isolated,
                                        const LineIndexSet& excluded);

// I 1, V 5, X 10, L 50, C 100; uppercase only.
std::optional<std::uint32_t> roman_letter_value(char32_t c);
// 1 to 8 roman letters, subtractive where a smaller letter precedes a larger.
std::optional<std::uint32_t> roman_numeral_value(std::string_view text);

}  // namespace folioscan::markdown::heading

namespace folioscan::markdown::analysis {

// Bold characters are at least half of the line's characters.
bool line_is_bold(const layout::TextLine& line);
// Up to four sizes clearly above the body (ratio 1.2, or bold at 1.05 as a
// fallback), largest first, at least 0.5 apart.
std::vector<float> heading_size_tiers(const std::vector<layout::TextLine>& lines, float base);
// Tiers over the items of a whole document, for renders that see one page at
// a time: the largest size and those used on two pages or more, up to six.
// Each item stands for a line; one with fewer than two letters (a drop cap)
// is left out.
std::vector<float> document_heading_tiers(const std::vector<common::TextItem>& items, float base);
// A page's tiers within its document: the document's with the page's own
// sizes that none of them matches, largest first, so that a size earns one
// level on every page. Levels past the sixth tier are level 6. Document tiers
// under the bold heading ratio of the page's base are left out (a page whose
// body is set larger than the document's measured body).
std::vector<float> page_tiers_in_document(const std::vector<float>& page_tiers,
                                          const std::vector<float>& document_tiers, float base);
// The level 1..6 a size earns against the tiers, or none.
std::optional<std::uint32_t> heading_level_for_size(float size, float base, const std::vector<float>& tiers,
                                                    bool bold);

}  // namespace folioscan::markdown::analysis
