// Paragraph starts from the line spacing of each block of lines. Where most
// paragraphs are short (letters, minutes, one-line paragraphs) the gaps
// between paragraphs are the majority, and the document-wide threshold lies
// above them. Inside a block of lines of one size the gap between the lines
// of a paragraph is its smallest common gap; a clearly larger one starts a
// paragraph. A block whose common gap is itself a paragraph gap (a letter of
// one-line paragraphs) is measured against the font's own line pitch instead.
#pragma once

#include <string>
#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::markdown::analysis {

// Lines of one block have sizes this close (a footnote at 10 points beside
// body text at 10.9 is another block).
inline constexpr float kSameBlockSizeRatio = 0.97f;
bool same_block_size(float a, float b);

// One flag a line: its gap above clearly exceeds its block's line spacing.
// `threshold` is the document's paragraph threshold: larger gaps, page
// changes and changes of size bound the blocks. `texts` are the lines'
// trimmed plain texts, one a line.
std::vector<bool> gap_paragraph_starts(const std::vector<layout::TextLine>& lines,
                                       const std::vector<std::string>& texts, float threshold);
// The same, reading the lines' texts itself.
std::vector<bool> gap_paragraph_starts(const std::vector<layout::TextLine>& lines, float threshold);

}  // namespace folioscan::markdown::analysis
