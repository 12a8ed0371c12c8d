// What a line's text and faces say for or against its being a heading:
// turned and italic lines, a line's one upright face, short titles, and the
// ends of a heading's text (a word broken, a sentence closed, prose run on
// after the head).
#pragma once

#include <string_view>

#include "folioscan/layout/text_line.h"

namespace folioscan::markdown::convert {

using layout::TextLine;

bool all_italic(const TextLine& line);
// Some item is rotated.
bool turned(const TextLine& line);
// The one font every item of the line is set in, without its subset tag;
// empty when the items mix fonts or any is italic.
std::string_view upright_font_of(const TextLine& line);

// Three runs or more, two wide whites (three font sizes) among them and the
// whites uneven: a row of labels over table columns, not a heading (a
// justified heading's words stand evenly apart).
bool spread_in_cells(const TextLine& line);
// Letters only, two at least, the first a capital: "To", "May".
bool short_title_word(std::string_view t);
// At least half of the words that have a letter start with a capital.
bool reads_as_title(std::string_view t);
// A sentence ends inside the line and prose in lower case goes on ("Absolute
// Losses. We measure losses due to ..."), where a title goes on in capitals
// ("Pilatus Aircraft Ltd. Airplanes"); "U.S." and "Dr." end no sentence.
bool runs_into_sentence(std::string_view t);
// A full stop after a letter closes a text of two words or more:
// "coefficient.", not "IV."; note markers after the stop are passed over
// ("approximately.⁷").
bool ends_with_stop(std::string_view t);
// The line opens with a term in bold run in with plain text that a colon,
// a full stop or a dash sets off: "**Torque:** the nut is ...",
// "**Torque** — the nut is ...". Bold is a bold flag or a TeX bold face.
bool opens_with_run_in_term(const TextLine& line);
// A letter and a hyphen at the end: "... Ef-".
bool ends_with_broken_word(std::string_view t);

}  // namespace folioscan::markdown::convert
