// Columns of a table between horizontal rules from the white between its
// cells: where no body line has ink, wider than a word space, a column ends.
#pragma once

#include <cstddef>
#include <vector>

#include "folioscan/tables/detect_lines/detect_lines.h"

namespace folioscan::tables::detect_lines {

// Column edges (left to right, columns + 1 values) of `rows`, the first
// `header_rows` of them the header: the body's items cover the columns, and
// each gap between them wider than a word space at the body's size is an
// edge at its middle; so is a narrower white (a word processor's cell
// padding) where the body lines that come that close end their ink at one
// x, a right-aligned column's edge. The outer edges reach `left` and
// `right` (the rules' extent) or the ink beyond them. Empty when the body
// gives fewer than two columns.
std::vector<float> whitespace_column_edges(const std::vector<TextRow>& rows, std::size_t header_rows, float left,
                                           float right);

// Column edges of a table whose rules bound its rows, `bands` the lines
// between each two rules, the first `header_bands` the header: as
// whitespace_column_edges, and besides a white narrower than a word gap
// (a word processor's cell padding) is an edge where every body band has
// ink on both sides of it.
std::vector<float> ruled_band_column_edges(const std::vector<std::vector<TextRow>>& bands, std::size_t header_bands,
                                           float left, float right);

// The column of each entry of `row` under `edges`: a header line's words
// that run together (a phrase, a unit, a superscript) go where the middle of
// their phrase lies, a body item where its own middle lies.
std::vector<std::size_t> columns_of_entries(const TextRow& row, const std::vector<float>& edges, bool header);

// Whether a line's phrases (as columns_of_entries groups a header's words)
// head columns: each in a column of its own, none over two inner edges or
// more (a header may be wider than its column of figures; a line of prose
// runs together over them all).
bool phrases_head_columns(const TextRow& row, const std::vector<float>& edges);

// Whether a header line is one phrase over two inner edges or more: a
// caption or title set inside a table's top rule, no header cell.
bool is_title_line(const TextRow& row, const std::vector<float>& edges);

// Whether a line reads as a table's caption over `edges`: a title line, or
// one phrase centred over the table across an inner edge.
bool is_caption_line(const TextRow& row, const std::vector<float>& edges);

}  // namespace folioscan::tables::detect_lines
