// Cells of a table drawn with no rule between them: a cell line that wraps
// close to its column's edge ends its shown string (often with a space), and
// the next cell's text follows after no more than the two cells' padding.
// Joined by the gap alone the two read as one run ("... Table Total ..."),
// which no later stage can take apart. The junction is a column's edge when
// the white there is wider than a word space and both strings start where
// lines nearby, of the same size, set text off plainly too: a column's left
// edge, each cell line a string of its own.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "folioscan/common/text_item.h"
#include "folioscan/extractor/run_assembly.h"

namespace folioscan::extractor {

// Where the items of the page's left-to-right lines start, to tell a
// column's left edge from a place inside a line.
class ColumnStarts {
 public:
  explicit ColumnStarts(const std::vector<LinePlan>& plans);
  // Whether at least kColumnStartLines lines other than `line` (whose
  // baseline is `y`) start text of about `font_size` within
  // kColumnStartTolerance of x on `page`, no farther than kColumnStartReach
  // font sizes from y: as a line's first item, or past a gap wider than any
  // word space.
  bool shared_by_other_lines(std::uint32_t page, float x, float y, float font_size, std::size_t line) const;

 private:
  struct Start {
    std::uint32_t page = 0;
    float x = 0, y = 0, font_size = 0;
    std::size_t line = 0;
  };
  std::vector<Start> starts_;  // by page, then x
};

// Where strings of the page's left-to-right lines meet across a narrow gap
// with no space glyph: a right-aligned column's cells end at one x and the
// next column's start at one x, row after row, though the white between
// them is no wider than a word space. The cells before such an edge are of
// several widths, so their strings start at several x; lines that open with
// one word ("Le ...", "Pour ...") or set one date range under another
// repeat the junction too, but start the strings before it at one x.
class ColumnJunctions {
 public:
  explicit ColumnJunctions(const std::vector<LinePlan>& plans);
  // Whether at least kColumnStartLines lines other than `line` hold such a
  // junction of strings of about `font_size` ending at `end` and starting
  // at `start` on `page` (each within kColumnStartTolerance), no farther
  // than kColumnStartReach font sizes from `y`, and the strings before the
  // junctions (this line's starting at `before_x`) start at more than one x.
  bool shared_by_other_lines(std::uint32_t page, float before_x, float end, float start, float y, float font_size,
                             std::size_t line) const;

 private:
  struct Junction {
    std::uint32_t page = 0;
    float before_x = 0, end = 0, start = 0, y = 0, font_size = 0;
    std::size_t line = 0;
  };
  std::vector<Junction> junctions_;  // by page, then end
};

// A gap with no space glyph at either side, from a good share of a word
// space to just short of a list label's separation: the white a column edge
// leaves where the cells' padding is all that parts them.
bool narrow_junction_gap(std::string_view buffer, std::string_view next_text, float gap, float font_size);

// The gap (from the end of `buffer`'s run to the next item, in points) leaves
// white past a word space: the space glyph ending the run (or starting the
// next) and a gap of kGapAfterSpace font sizes on top, or with no space glyph
// a gap of kGapWithoutSpace.
bool padding_gap(std::string_view buffer, std::string_view next_text, float gap, float font_size);

}  // namespace folioscan::extractor
