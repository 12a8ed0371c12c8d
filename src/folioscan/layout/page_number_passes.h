// The two halves of the page-number analysis: the rules that look at one row
// segment at a time, and the passes that compare pages with each other.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "folioscan/layout/page_numbers.h"

namespace folioscan::layout::page_numbers {

using Candidates = std::vector<std::optional<std::uint32_t>>;
using RunningLines = std::unordered_map<std::string, std::vector<RunningLineOccurrence>>;

// Heights of one running line on different pages differ by less than this.
constexpr float kMaxRunningSpread = 3.0f;

// How many pages a running line must appear on: 30 % of them, at least 4.
std::uint64_t running_line_pages(std::uint32_t page_count);

// The largest value a page number may have; none when 4 x page_count
// overflows 32 bits.
std::optional<std::uint32_t> number_limit(std::uint32_t page_count);

// The items of one page (indices) in rows, top of the page first, each row
// in x order.
std::vector<std::vector<std::size_t>> page_rows(const std::vector<common::TextItem>& items, std::vector<std::size_t> idx);

// Rows, segments and in-line rules over every page; fills the running lines.
void mark_segments(const std::vector<common::TextItem>& items, const Candidates& cands, std::uint32_t page_count,
                   PageNumberMarks& marks, RunningLines& running);

// A lone margin number raised in a smaller size beside or just above words
// of its page is a note marker: `in_text`.
void mark_note_markers(const std::vector<common::TextItem>& items, const Candidates& cands, PageNumberMarks& marks);

// A lone margin number on the baseline of words of its size set just right
// of it, whose note wraps below to the words' edge or sits among other such
// notes, starts a note line: `in_text`.
void mark_note_line_starts(const std::vector<common::TextItem>& items, const Candidates& cands, PageNumberMarks& marks);

// The page number a line reads as and nothing more: "7", "- 7 -", "Page 7",
// "p. 7", "Seite 7", "7 of 9", "Page 7 / 9"; none for any other text.
std::optional<std::uint32_t> page_line_number(std::string_view text);
// The head or foot row of a page, set apart from the rows next to it and
// in its margin band, that reads as a page number: flagged in `flags`.
void flag_number_lines(const std::vector<common::TextItem>& items, std::uint32_t page_count, const PageBands& bands,
                       std::vector<bool>& flags);

void confirm_running_lines(const std::vector<common::TextItem>& items, std::uint32_t page_count, const RunningLines& running,
                           PageNumberMarks& marks);
void confirm_spreads(const std::vector<common::TextItem>& items, const Candidates& cands, PageNumberMarks& marks);
void confirm_alternating_sides(const std::vector<common::TextItem>& items, const Candidates& cands, std::uint32_t page_count,
                               PageNumberMarks& marks);

// The words of running header and footer rows: a margin row that holds a
// page number to remove and repeats word for word at one height on many
// pages. Flags them in `flags` on every page but the first that prints them;
// on the first too where its words are `heads` (one flag per item, or none).
// Rows are sought in each page's margin bands (`bands`).
void flag_running_rows(const std::vector<common::TextItem>& items, std::uint32_t page_count, const std::vector<bool>& heads,
                       std::vector<bool>& flags, const PageBands& bands = {});

// A page's running head told by its setting: the words (of `idx`, one
// page's items) of the top row of the page in small or italic print
// (`Setting`), which must also stand alone, well apart from the text below
// (`SetApart`); none when there is no such row. Page numbers in the row are
// left to the number rules. The row stands above the page's `top_band`.
enum class HeadTest { Setting, SetApart };
std::vector<std::size_t> head_row(const std::vector<common::TextItem>& items, std::vector<std::size_t> idx,
                                  const Candidates& cands, HeadTest test, float top_band = kTopBand);
// The head rows of every page, in each page's bands: one flag per item.
std::vector<bool> head_rows(const std::vector<common::TextItem>& items, const Candidates& cands, HeadTest test,
                            const PageBands& bands = {});
// A document of up to this many pages loses the heads set apart without
// their repeating.
constexpr std::uint32_t kMaxLoneHeadPages = 2;

}  // namespace folioscan::layout::page_numbers
