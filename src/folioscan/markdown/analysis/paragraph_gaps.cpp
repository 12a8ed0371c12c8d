// Blocks of lines with one size and ordinary gaps, each block's line
// spacing, and the gaps that stand out from it.
#include "folioscan/markdown/analysis/paragraph_gaps.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>

#include "base/text/unicode_space.h"
#include "folioscan/common/float_orderings.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/analysis/line_text_tests.h"
#include "folioscan/markdown/line_markdown.h"

namespace folioscan::markdown::analysis {
namespace {

// A block's line spacing is a gap that at least this share of its gaps (and
// two at least) lie within 10% above; a stray small gap (a raised first item)
// is no spacing.
constexpr float kCommonGapShare = 0.25f;
constexpr std::size_t kMinCommonGaps = 2;
constexpr float kCommonGapSpread = 1.1f;
// Fewer gaps say nothing about a block's spacing.
constexpr std::size_t kMinBlockGaps = 3;
// Lines of a paragraph lie at least this many font sizes apart: a smaller
// gap is a formula's or a script's, not the line spacing.
constexpr float kMinSpacingRatio = 0.9f;
// A paragraph gap exceeds the spacing by this factor and by this share of
// the font size (rounding of baselines is no gap).
constexpr float kParagraphGapFactor = 1.3f;
constexpr float kMinExtraRatio = 0.25f;
// A font's line pitch where the document wraps no line at its size: the
// usual leading of text faces.
constexpr float kDefaultPitchRatio = 1.2f;
// A line that ends a paragraph stops at least this many font sizes short of
// the right edge of its page's lines (a wrapped line fills its measure up to
// the next word that did not fit).
constexpr float kShortOfEdgeRatio = 1.0f;
// A wrapped line reaches this close to that edge: the next word, up to a
// long one, did not fit (a salutation or a head stops further short).
constexpr float kWrapSlackRatio = 4.0f;

float line_size(const layout::TextLine& l) { return l.items.empty() ? 0.0f : l.items.front().font_size; }

float line_right(const layout::TextLine& l) {
  float right = -std::numeric_limits<float>::infinity();
  for (const auto& it : l.items) right = std::fmax(right, it.x + it.width);
  return right;
}

// The smallest common gap of a block, or none.
std::optional<float> line_spacing(std::vector<float> gaps, float size) {
  common::sort_f32_asc(gaps);
  const auto need = std::max(kMinCommonGaps, static_cast<std::size_t>(std::ceil(kCommonGapShare * gaps.size())));
  for (std::size_t i = 0; i < gaps.size(); ++i) {
    if (gaps[i] < kMinSpacingRatio * size) continue;
    std::size_t j = i;
    while (j < gaps.size() && gaps[j] <= kCommonGapSpread * gaps[i]) ++j;
    if (j - i >= need) return gaps[i];
  }
  return std::nullopt;
}

// The baseline steps of the document's wrapped lines (a line that fills its
// measure and whose sentence goes on below it), by the lines' size: the
// font's own line pitch.
class LinePitch {
 public:
  void add(float size, float gap) { steps_.push_back({size, gap}); }
  float of(float size) const {
    std::vector<float> gaps;
    for (const auto& [s, g] : steps_)
      if (same_block_size(s, size)) gaps.push_back(g);
    if (gaps.empty()) return kDefaultPitchRatio * size;
    common::sort_f32_asc(gaps);
    return gaps[gaps.size() / 2];
  }

 private:
  std::vector<std::pair<float, float>> steps_;
};

// A side label: a few words set smaller than the body, or bold or italic
// where the body is upright, in a column of their own at least this many
// body sizes left of the body's lines; a label of at most this many words.
constexpr float kSideWhiteRatio = 1.0f;
constexpr std::size_t kMaxSideLabelWords = 6;
// The body lines above and below the label start at one x within this many
// of their sizes.
constexpr float kSameLeftRatio = 1.0f;

constexpr std::ptrdiff_t kMinLabelLetters = 2;
// A label's lines stand at most this many of its sizes apart; its line above
// is among the few lines read before.
constexpr float kLabelWrapRatio = 2.0f;
constexpr std::size_t kLabelLookBack = 3;
// The label stands at most this many body sizes below the sentence before.
constexpr float kLabelBelowRatio = 2.5f;

float line_left_x(const layout::TextLine& l) { return l.items.empty() ? 0.0f : l.items.front().x; }

bool styled_apart(const common::TextItem& label, const common::TextItem& body) {
  return label.font_size < kSameBlockSizeRatio * body.font_size || (label.bold && !body.bold) ||
         (label.italic && !body.italic);
}

// The first item of `l` at or right of `x`, or none.
const common::TextItem* first_item_from(const layout::TextLine& l, float x) {
  for (const auto& it : l.items)
    if (it.x >= x) return &it;
  return nullptr;
}

// Lines that open with a label in a side column beside the paragraph they
// name (a frame or a hanging column left of the text): the line above ends
// a sentence in the body's column, and the body goes on below the label,
// right of it, in that column. The label's small gaps to the lines around
// it break the paragraph gap it stands in, so the label starts the
// paragraph itself.
void flag_side_labels(const std::vector<layout::TextLine>& lines, const std::vector<std::string>& texts,
                      std::vector<bool>& starts) {
  for (std::size_t k = 1; k + 1 < lines.size(); ++k) {
    const auto& label = lines[k];
    const auto& above = lines[k - 1];
    if (label.items.empty() || above.items.empty() || above.page != label.page || lines[k + 1].page != label.page)
      continue;
    if (texts[k].empty() || !ends_sentence(texts[k - 1])) continue;
    const common::TextItem& body = above.items.front();
    // Right below that sentence: lines read out of their place (a side
    // column read apart) leave the text between unread.
    if (!(above.y - label.y > 0 && above.y - label.y <= kLabelBelowRatio * body.font_size)) continue;
    const float body_x = line_left_x(above), white = kSideWhiteRatio * body.font_size;
    // The label's words: the items left of the body's column.
    float right = -std::numeric_limits<float>::infinity();
    std::string words;
    bool apart = true;
    for (const auto& it : label.items) {
      if (it.x >= body_x - white) break;
      right = std::fmax(right, it.x + it.width);
      words += it.text;
      words += ' ';
      apart = apart && styled_apart(it, body);
    }
    // Words, not figures: a margin's line numbers mark no paragraph.
    const auto chars = extractor::chars::to_u32(words);
    const auto letters = std::count_if(chars.begin(), chars.end(), [](char32_t c) { return fonts::text::is_letter(c); });
    if (!std::isfinite(right) || !apart || letters < kMinLabelLetters ||
        base::text::split_white_space(words).size() > kMaxSideLabelWords)
      continue;
    if (!(right <= body_x - white)) continue;
    // A label wrapped in its column: its line above, a line pitch of its
    // own higher, is the same label's.
    const common::TextItem& first = label.items.front();
    bool wrapped = false;
    for (std::size_t j = k; j > 0 && j + kLabelLookBack > k && lines[j - 1].page == label.page && !wrapped; --j) {
      const auto& l = lines[j - 1];
      wrapped = !l.items.empty() && l.items.front().x < body_x - white && styled_apart(l.items.front(), body) &&
                l.y - label.y > 0 && l.y - label.y <= kLabelWrapRatio * first.font_size;
    }
    if (wrapped) continue;
    // The body goes on below, at the column's left edge: on the label's own
    // line, or on one of the next two lines (a label of two lines).
    bool goes_on = false;
    for (std::size_t j = k; j < lines.size() && j <= k + 2 && lines[j].page == label.page && !goes_on; ++j) {
      const common::TextItem* next = first_item_from(lines[j], body_x - white);
      goes_on = next && std::fabs(next->x - body_x) <= kSameLeftRatio * body.font_size &&
                !styled_apart(*next, body) && lines[j].y < above.y;
    }
    if (goes_on) starts[k] = true;
  }
}

}  // namespace

bool same_block_size(float a, float b) {
  if (!(a > 0) || !(b > 0)) return false;
  return std::fmin(a, b) / std::fmax(a, b) >= kSameBlockSizeRatio;
}

std::vector<bool> gap_paragraph_starts(const std::vector<layout::TextLine>& lines,
                                       const std::vector<std::string>& texts, float threshold) {
  std::vector<bool> starts(lines.size(), false);
  // gap[i] is the gap above line i when it belongs to the block of line i-1.
  std::vector<std::optional<float>> gap(lines.size());
  // The right edge of each page's lines, by page.
  std::map<std::uint32_t, float> page_right;
  for (const auto& l : lines) {
    auto [at, fresh] = page_right.emplace(l.page, line_right(l));
    if (!fresh) at->second = std::fmax(at->second, line_right(l));
  }
  const auto short_by = [&](const layout::TextLine& l) { return page_right[l.page] - line_right(l); };
  LinePitch pitch;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto& prev = lines[i - 1];
    const auto& cur = lines[i];
    const float g = prev.y - cur.y;
    const float size = line_size(prev);
    if (cur.page != prev.page || !(g > 0) || g > threshold || !same_block_size(size, line_size(cur))) continue;
    gap[i] = g;
    const bool wrapped =
        !texts[i - 1].empty() && !ends_sentence(texts[i - 1]) && short_by(prev) <= kWrapSlackRatio * size;
    if (wrapped && g >= kMinSpacingRatio * size) pitch.add(size, g);
  }
  for (std::size_t i = 1; i < lines.size();) {
    if (!gap[i]) {
      ++i;
      continue;
    }
    std::size_t end = i;
    std::vector<float> block;
    while (end < lines.size() && gap[end]) block.push_back(*gap[end++]);
    const float size = line_size(lines[i]);
    const float own_pitch = pitch.of(size);
    const auto spacing = block.size() >= kMinBlockGaps ? line_spacing(block, size) : std::nullopt;
    const auto stands_out = [&](float g, float step) {
      return g > kParagraphGapFactor * step && g - step >= kMinExtraRatio * size;
    };
    if (spacing && !stands_out(*spacing, own_pitch)) {
      for (std::size_t k = i; k < end; ++k) starts[k] = stands_out(*gap[k], *spacing);
    } else {
      // The block's common gap is a paragraph gap, or the block is too short
      // to tell: a gap beyond the font's pitch below a line that ends its
      // sentence short of the edge starts a paragraph, as does one beyond
      // the block's own spacing.
      for (std::size_t k = i; k < end; ++k) {
        const auto& above = lines[k - 1];
        starts[k] = (spacing && stands_out(*gap[k], *spacing)) ||
                    (stands_out(*gap[k], own_pitch) && ends_sentence(texts[k - 1]) &&
                     short_by(above) >= kShortOfEdgeRatio * size);
      }
    }
    i = end;
  }
  flag_side_labels(lines, texts, starts);
  return starts;
}

std::vector<bool> gap_paragraph_starts(const std::vector<layout::TextLine>& lines, float threshold) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const auto& l : lines) texts.emplace_back(extractor::chars::trim(markdown::line_plain_text(l)));
  return gap_paragraph_starts(lines, texts, threshold);
}

}  // namespace folioscan::markdown::analysis
