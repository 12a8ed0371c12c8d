// Text that runs on down the columns.
#include "folioscan/layout/words_run_on.h"

#include <algorithm>
#include <string>

#include "folioscan/common/float_orderings.h"
#include "folioscan/extractor/char_classes.h"
#include "folioscan/layout/column_line_tests.h"

namespace folioscan::layout {
namespace {

// Columns in which a broken word goes on down the column: this many at least.
constexpr std::size_t kMinRunOnColumns = 2;
// Or this many broken words going on down one column.
constexpr std::size_t kMinBreaksDownAColumn = 3;
// A gap this many times a column's median ends one of its runs of lines.
constexpr float kRunEndGaps = 1.5f;

// A line ending in a word broken at a hyphen, the next line of its column
// going on in lower case.
bool breaks_word_into(const TextLine& line, const TextLine& next) {
  if (line.items.empty() || next.items.empty()) return false;
  const std::u32string end = extractor::chars::to_u32(extractor::chars::trim(line.items.back().text));
  const std::u32string start = extractor::chars::to_u32(extractor::chars::trim(next.items.front().text));
  return end.size() >= 2 && end.back() == U'-' && extractor::chars::is_letter(end[end.size() - 2]) &&
         !start.empty() && extractor::chars::is_lowercase(start.front());
}

// A line of words ending mid-sentence (in a letter or a comma) and a line
// going on in lower case: one sentence over two lines.
bool sentence_goes_on_into(const TextLine& line, const TextLine& next) {
  if (line.items.empty() || next.items.empty() || !is_word_line(line)) return false;
  const std::u32string end = extractor::chars::to_u32(extractor::chars::trim(line.items.back().text));
  const std::u32string start = extractor::chars::to_u32(extractor::chars::trim(next.items.front().text));
  return !end.empty() && (extractor::chars::is_letter(end.back()) || end.back() == U',') && !start.empty() &&
         extractor::chars::is_lowercase(start.front());
}

// Whether a column's line ends one of its runs: its last, or the last above
// a gap clearly wider than the column's usual one (its notes below).
std::vector<bool> run_ends(const std::vector<TextLine>& lines) {
  std::vector<bool> ends(lines.size(), false);
  if (lines.empty()) return ends;
  ends.back() = true;
  std::vector<float> gaps;
  for (std::size_t i = 1; i < lines.size(); ++i) gaps.push_back(lines[i - 1].y - lines[i].y);
  if (gaps.empty()) return ends;
  std::vector<float> sorted = gaps;
  common::sort_f32_asc(sorted);
  const float wide = kRunEndGaps * sorted[sorted.size() / 2];
  for (std::size_t i = 0; i < gaps.size(); ++i) ends[i] = gaps[i] > wide;
  return ends;
}

}  // namespace

bool words_run_on_down_columns(const std::vector<std::vector<TextLine>>& col_lines) {
  std::size_t running = 0, most_breaks = 0;
  for (std::size_t c = 0; c < col_lines.size(); ++c) {
    const auto& lines = col_lines[c];
    std::size_t breaks = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) breaks += breaks_word_into(lines[i - 1], lines[i]);
    if (c + 1 < col_lines.size() && !lines.empty() && !col_lines[c + 1].empty() &&
        breaks_word_into(lines.back(), col_lines[c + 1].front()))
      return true;
    running += breaks > 0;
    most_breaks = std::max(most_breaks, breaks);
  }
  return running >= std::min<std::size_t>(kMinRunOnColumns, col_lines.size()) || most_breaks >= kMinBreaksDownAColumn;
}

bool sentences_run_on_down_columns(const std::vector<std::vector<TextLine>>& col_lines) {
  std::size_t running = 0;
  for (std::size_t c = 0; c < col_lines.size(); ++c) {
    const auto& lines = col_lines[c];
    if (c + 1 < col_lines.size() && !lines.empty() && !col_lines[c + 1].empty()) {
      const std::vector<bool> ends = run_ends(lines);
      // The head stands above the run's end: on its row, the two are one
      // line cut at the gutter (a caption across it).
      const TextLine& head = col_lines[c + 1].front();
      for (std::size_t i = 0; i < lines.size(); ++i)
        if (ends[i] && head.y > lines[i].y + kRowMergeGap && sentence_goes_on_into(lines[i], head)) return true;
    }
    bool runs = false;
    for (std::size_t i = 1; i < lines.size() && !runs; ++i) runs = sentence_goes_on_into(lines[i - 1], lines[i]);
    running += runs;
  }
  return col_lines.size() >= 2 && running == col_lines.size();
}

}  // namespace folioscan::layout
