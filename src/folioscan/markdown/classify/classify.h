// Small questions conversion and heading detection ask of a text or a line:
// list item, bullet start, caption, typewriter font, code line; and the two
// rewrites that go with them (a bullet as a Markdown list item, collected
// code lines as one fenced block). Pure functions, no logging.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::markdown::classify {

// "1. ", "a) ", "(i) ", bullets, "- " and "* ".
bool is_list_item(std::string_view text);
// "- " or "– ": a dash as a list's marker, which may also begin a wrapped
// line of a sentence.
bool starts_with_dash_marker(std::string_view text);
// A bullet character followed by a space or by the text itself, or "- " or
// "* " followed by a space.
bool starts_with_bullet(std::string_view text);
// Nothing but one bullet or check box (an item of its own before the text
// it marks, often set larger or in a font of its own).
bool is_marker_glyph(std::string_view text);
// A leading bullet (possibly behind "**", "*" or "<u>") becomes "- "; a
// leading check box becomes a task list's "- [ ] " or, ticked, "- [x] ".
std::string bullet_to_markdown(std::string_view text);
// Figure, table and source captions in English and Portuguese.
bool is_caption(std::string_view text);
// A rule drawn in characters: a run of underscores, hyphens, dashes or
// equals signs (at least ten), with nothing else but spaces.
bool is_character_rule(std::string_view text);
// Typewriter font families by name; "Monotype" is a foundry, not a pitch.
bool is_monospace_font(std::string_view font_name);
// At least 90% of the line's characters set in a monospace font, links and
// web addresses not counted as code. With `fixed_pitch_marks_code` a face
// the font's flag or widths show fixed-pitch counts too.
bool is_code_line(const layout::TextLine& line, bool fixed_pitch_marks_code = false);
// The same test over a table hypothesis' items (`indices` into `items`,
// those out of range passed over): the listing a borderless search takes
// for a grid of cells.
bool is_code_text(const std::vector<common::TextItem>& items, const std::vector<std::size_t>& indices,
                  bool fixed_pitch_marks_code);
// A fixed-pitch face sets code apart from the lines' text: not where nearly
// all of it is fixed-pitch (a typewritten text), nor beside CJK text, whose
// faces set Latin letters at one width too.
bool fixed_pitch_sets_code_apart(const std::vector<layout::TextLine>& lines);
bool fixed_pitch_sets_code_apart_among(const std::vector<common::TextItem>& items);

}  // namespace folioscan::markdown::classify

namespace folioscan::markdown::convert {

// Appends the pending code lines to `out` as one fenced block (a short
// remainder as a plain paragraph) and empties `pending`. The fence is longer
// than any backquote run inside the code, so code cannot close it early.
void flush_code_block(std::string& out, std::string& pending);

}  // namespace folioscan::markdown::convert
