#include "folioscan/markdown/convert/style_heads.h"

#include <cmath>
#include <map>

#include "folioscan/markdown/analysis/line_text_tests.h"
#include "folioscan/markdown/convert/heading_line_traits.h"
#include "folioscan/markdown/convert/line_facts.h"

namespace folioscan::markdown::convert {
namespace {

// A head names its paragraph in a few words.
constexpr std::size_t kMaxHeadWords = 10;
// It stops at least this many of its sizes short of its page's measure: a
// wrapped line of italic prose fills it.
constexpr float kShortOfMeasureRatio = 2.0f;
// It is set in the body's size or larger (a smaller italic line is a note's
// or a caption's).
constexpr float kMinSizeShare = 0.95f;
// The paragraph it names starts within this many of its sizes below it
// (a head set apart by a paragraph's gap is one still).
constexpr float kMaxHeadGapRatio = 3.0f;
// A head in a face of its own stands this much further above its paragraph
// than the paragraph's lines are apart.
constexpr float kFaceGapShare = 1.15f;
// Or, right above its paragraph at the line pitch, it stands this many line
// pitches below the sentence before.
constexpr float kFaceApartRatio = 2.0f;
// Italic sets less than this share of the document's characters: where more
// is italic, italic is the body's style and marks nothing.
constexpr float kMaxItalicShare = 0.5f;

float right_edge(const TextLine& l) {
  float right = l.items.empty() ? 0.0f : l.items.front().x;
  for (const auto& it : l.items) right = std::fmax(right, it.x + it.width);
  return right;
}

bool mostly_italic(const std::vector<TextLine>& lines) {
  std::size_t italic = 0, total = 0;
  for (const auto& l : lines)
    for (const auto& it : l.items) {
      total += it.text.size();
      if (it.italic) italic += it.text.size();
    }
  return total > 0 && static_cast<float>(italic) >= kMaxItalicShare * static_cast<float>(total);
}

bool starts_sentence(std::string_view text) {
  const auto c = first_char(text);
  return c && !has_lowercase_start(text);
}

}  // namespace

heading::LineIndexSet style_change_heads(const std::vector<TextLine>& lines, const std::vector<std::string>& texts,
                                         float base, std::string_view body_font) {
  heading::LineIndexSet heads;
  const bool italic_marks = !mostly_italic(lines);
  std::map<std::uint32_t, float> measure;  // page -> right edge of its lines
  for (const auto& l : lines) {
    auto [at, fresh] = measure.emplace(l.page, right_edge(l));
    if (!fresh) at->second = std::fmax(at->second, right_edge(l));
  }
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    const TextLine& head = lines[i];
    const TextLine& next = lines[i + 1];
    if (next.page != head.page) continue;
    const bool italic = italic_marks && all_italic(head) && !all_italic(next);
    // A face of its own: the whole line upright in one font that is not the
    // body's, the line below not wholly in it and further below than its
    // paragraph's lines are apart (a label in a face of its own sits at the
    // line pitch), the head set apart from the line above at least as far,
    // and inside its page (a running head keeps to the page's edge).
    bool face = false;
    if (!italic && !body_font.empty() && i > 0 && lines[i - 1].page == head.page && i + 2 < lines.size() &&
        lines[i + 2].page == head.page) {
      const std::string_view font = upright_font_of(head);
      const float below = head.y - next.y, pitch = next.y - lines[i + 2].y;
      // A head run close above its text stands a paragraph's gap and more
      // below a finished sentence.
      const float above = lines[i - 1].y - head.y;
      const bool set_off = below > kFaceGapShare * pitch ||
                           (above >= kFaceApartRatio * pitch && analysis::ends_sentence(texts[i - 1]));
      face = !font.empty() && font != body_font && upright_font_of(next) != font && pitch > 0 && set_off &&
             above >= below && reads_as_title(texts[i]);
    }
    if (!italic && !face) continue;
    const float size = line_size(head, base);
    const float gap = head.y - next.y;
    const std::size_t words = word_count(texts[i]);
    if (size < kMinSizeShare * base || line_size(next, base) < kMinSizeShare * size) continue;
    if (!(gap > 0) || gap > kMaxHeadGapRatio * size || words == 0 || words > kMaxHeadWords || ends_with_stop(texts[i])) continue;
    if (measure[head.page] - right_edge(head) < kShortOfMeasureRatio * size || !starts_sentence(texts[i + 1]))
      continue;
    heads.insert(i);
  }
  return heads;
}

}  // namespace folioscan::markdown::convert
