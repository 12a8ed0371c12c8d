// Which lines become headings, and at which level. Three sources are
// combined: the structure tree's heading tags, the line's font size against
// the document's heading tiers, and, for body-size lines, a style score and
// the heading-sequence pass. The line sets the decision reads are built once
// per document, before the output loop.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/layout/text_line.h"
#include "folioscan/markdown/analysis/font_size_stats.h"
#include "folioscan/markdown/heading/heading.h"
#include "folioscan/markdown/markdown_types.h"
#include "folioscan/markdown/struct_type.h"

namespace folioscan::markdown::convert {

using layout::TextLine;

// A structure level tagged on more than this share of the tagged lines (of
// more than kMinTaggedLines) is not trusted as a heading level.
inline constexpr float kOverusedStructLevelShare = 0.15f;
inline constexpr std::size_t kMinTaggedLines = 19;
// Runs of bold body lines with more than this many words are bold prose.
inline constexpr std::size_t kBoldProseWords = 20;
// A line wholly in a font of the page's larger headings has a heading's
// weight from this much above the body (the bold tiers start there too);
// larger headings are this much above it.
inline constexpr float kHeadingFontRatio = 1.05f;
inline constexpr float kLargeHeadingRatio = 1.2f;

// The type of the first item whose marked-content id is tagged on the line's
// page with a type that is not a grouping type.
std::optional<StructType> line_struct_type(const TextLine& line, const StructRoles* struct_roles);
// The structure heading level of the line's first tagged heading item, else
// the level its size earns.
std::optional<std::uint32_t> line_heading_level(const TextLine& line, float base, const std::vector<float>& tiers,
                                                const StructRoles* struct_roles);

// Values of the whole document that the heading decision reads.
struct DocumentMeasures {
  float base = 0;
  float thr = 0;
  std::vector<float> tiers;
  analysis::FontSizeStats line_stats;  // of the lines before any merge
  const StructRoles* struct_roles = nullptr;
  std::string body_font;  // the font most text is set in, subset tag left out
  // The body is not typewritten: a fixed-pitch face sets code apart.
  bool fixed_pitch_marks_code = true;
};

// The font name without its subset tag ("ABCDEF+"): subsets of one font on
// different pages are one font.
std::string_view font_without_subset(std::string_view font);
// The font that sets the most characters of the lines.
std::string body_font_of(const std::vector<TextLine>& lines);

struct HeadingSets {
  heading::LineIndexSet isolated;   // short lines apart from both neighbours
  heading::LineIndexSet bold_run;   // lines of bold body-size prose runs
  heading::LineIndexSet quotation;  // bold runs that are one quotation
  heading::LineIndexSet excluded;   // kept out of the sequence pass
  heading::HeadingLevels sequence;  // levels from the sequence pass
  // Lines on a contents title's page below the end of its list of entries:
  // a contents list that shares its page with the text keeps the text's
  // headings.
  heading::LineIndexSet after_contents;
  // The first and the last line of each page, and its highest and lowest.
  heading::LineIndexSet page_edges;
  // Bold numbered titles ("2. Results") set clearly further below the plain
  // line above than that line is below its own: headings under an open
  // paragraph.
  heading::LineIndexSet titles_apart;
  std::set<std::uint32_t> suppressed_struct_levels;
  // Fonts other than the body's that set whole lines at a heading tier's
  // size: the faces of the headings.
  std::set<std::string, std::less<>> heading_fonts;
  // Lines close above or below a line of their face and size that carries
  // no bold flags: a wrapped heading the merge left in pieces.
  heading::LineIndexSet wrapped_face;
  // Italic lines of a few words over upright text: heads in the body's size.
  heading::LineIndexSet style_heads;
  // Short lines centred under a picture: its label, no head of the text.
  heading::LineIndexSet picture_labels;
};

// The faces of the page's headings: fonts other than the body's that set
// whole upright lines of a heading's length at 1.2 times the body or more;
// or a font that sets only short title lines of the page, two at least, a
// little larger than the body, each set apart below the line above, and
// nowhere text at the body size (a wrapped or minor heading whose page has
// no larger one). Turned and `excluded` lines give none. `texts` are the
// lines' trimmed plain texts.
std::set<std::string, std::less<>> heading_faces(const std::vector<TextLine>& lines,
                                                 const std::vector<std::string>& texts, float base,
                                                 std::string_view body_font, const heading::LineIndexSet& excluded);

// `texts` are the lines' trimmed plain texts.
HeadingSets prepare_headings(const std::vector<TextLine>& lines, const std::vector<std::string>& texts,
                             const DocumentMeasures& doc, const ChartRegions& chart_regions);

// A line of a contents list: it ends in a page number (1 to 4 figures or a
// roman numeral), or it is a leader of dots.
bool reads_as_contents_entry(std::string_view text);
// For each line that reads as a contents title, the lines of its page after
// the last entry of its list; the list ends where no entry follows within
// two lines (an entry may wrap).
heading::LineIndexSet lines_after_contents(const std::vector<TextLine>& lines, const std::vector<std::string>& texts);

// A joined bold run that is one quotation followed only by punctuation,
// note marks and numeric citations: “…”,[12, 14–16].
bool reads_as_quotation(std::string_view text);

struct ListState {
  bool in_list = false;
  float x = 0;
  bool x_known = false;
  // Where the item's words start when its marker is a glyph of its own
  // (a hanging item): its wrapped lines go on there, not under the marker.
  std::optional<float> text_x;
};

// What the output loop knows about one line when it asks for its level.
struct HeadingQuery {
  const TextLine* line = nullptr;
  std::size_t index = 0;
  const std::optional<StructType>* type = nullptr;
  std::string_view text;  // trimmed plain text
  float dy = 0;           // previous line's y minus this line's
  ListState list;
  bool code_line = false;
  bool paragraph_open = false;
  std::optional<std::uint32_t> contents_page;
  bool detect_headings = true;
};

std::optional<std::uint32_t> decide_heading(const HeadingQuery& q, const HeadingSets& sets,
                                            const DocumentMeasures& doc);

// A line of figures ("29,2", "14 February 2011") set in a heading's size: no
// heading, but no part of the paragraph around it either.
bool figures_set_apart(const TextLine& line, std::string_view text, const DocumentMeasures& doc);

}  // namespace folioscan::markdown::convert
