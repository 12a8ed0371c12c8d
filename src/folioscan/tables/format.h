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

// The table's Markdown; empty when no row holds a non-empty cell. Pure.
std::string table_to_markdown(const common::DetectedTable& table);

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
