// Markdown text of a detected table: a pipe table, or the plain "title<TAB>page"
// lines of a contents list; and the small cell tests its row decisions rest on.
//
// Detectors cut one logical row into several visual ones; the renderer glues
// continuation rows back onto the row above and lifts footnote rows out of the
// grid into plain lines below it. It never drops text a detector took: rows
// before the first one with cells, notes of an all-note grid and merged texts
// beyond the row above's length all reach the output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "folioscan/tables/detected_table.h"

namespace folioscan::tables::format {

// Escapes a page's text where Markdown would read markup in it; `before`
// and `after` are the characters around it ('\0' at a line's or a cell's
// start and end).
using TextEscape = std::string (*)(std::string_view text, char before, char after);

// The table's Markdown; empty when no row holds a non-empty cell. Pure.
// Pipes and line breaks in a cell never break its row; with `escape`, the
// cell, note and contents texts are escaped by it too, the cells' script
// markup ("<sup>2</sup>") left as markup.
std::string table_to_markdown(const common::DetectedTable& table, TextEscape escape = nullptr);

// Whitespace-separated words holding at least one letter.
std::size_t count_lettered_words(std::string_view text);
// The first letter of the text (other characters skipped) is uppercase.
bool first_letter_is_uppercase(std::string_view text);
// 1 to 3 ASCII digits right after leading white space, then ")", "-", "." or ":".
bool starts_with_list_number(std::string_view text);
// 3 to 80 bytes trimmed, capitalised or list-numbered, no closing ".,;:",
// 1 to 6 lettered words.
bool is_title_like_cell(std::string_view text);
// Page numbers and references: words of 1 to 4 digits, roman numerals, or
// "A-12" forms; script markup only as note marks.
bool is_page_reference(std::string_view text);

}  // namespace folioscan::tables::format
