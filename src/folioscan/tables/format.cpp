// The table renderer: contents lists as "title<TAB>page" lines, every other
// table as a pipe table whose continuation rows are merged into the row above
// and whose note rows are printed below the grid.
#include "folioscan/tables/format.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/unicode_space.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/content_cell.h"
#include "folioscan/tables/format_chars.h"
#include "folioscan/tables/format_escape.h"

namespace folioscan::tables::format {
namespace {

namespace uc = folioscan::fonts::text;  // Unicode letter and case classes

using base::text::decode_at;
using base::text::trim_white_space;
using Row = std::vector<std::string>;
using Cells = std::vector<std::string_view>;

// "※" (reference mark) opens a note when a digit, ASCII or fullwidth, follows.
constexpr std::string_view kReferenceMark = "\u203B";
constexpr char32_t kFullwidthZero = 0xFF10;
constexpr char32_t kFullwidthNine = 0xFF19;
constexpr std::string_view kEllipsis = "\u2026";

// A row whose one rest text is shorter than this is a stray fragment, never merged.
constexpr std::size_t kSingleShortBytes = 6;
// Mean bytes per rest text up to which a row's rest counts as short.
constexpr float kShortRestMeanBytes = 10.0f;
// Headers wider than this merge rows with up to half their cells filled.
constexpr std::size_t kWideHeaderCells = 4;
constexpr std::size_t kHeaderLikeMinCells = 4;
// A lone first cell under a header this wide may be a caption.
constexpr std::size_t kCaptionHeaderCells = 3;
constexpr std::size_t kCaptionMinBytes = 4;
constexpr std::size_t kCaptionMaxBytes = 40;
constexpr std::size_t kCaptionShortBytes = 4;  // a caption this short needs a lowercase letter
constexpr std::size_t kCaptionMaxWords = 4;
// "2.1", "3.1.4.": section numbers of 2 to 4 parts of 1 to 3 digits.
constexpr std::size_t kSectionMinParts = 2;
constexpr std::size_t kSectionMaxParts = 4;
constexpr std::size_t kSectionPartMaxDigits = 3;
constexpr std::size_t kTitleMinWords = 2;

bool ascii_iprefix(std::string_view s, std::string_view lower_prefix) {
  if (s.size() < lower_prefix.size()) return false;
  for (std::size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

Cells trimmed_cells(const Row& row) {
  Cells out;
  out.reserve(row.size());
  for (const auto& c : row) out.push_back(trim_white_space(c));
  return out;
}

template <typename List>
std::size_t count_filled(const List& cells) {
  return static_cast<std::size_t>(std::count_if(cells.begin(), cells.end(), [](const auto& c) { return !c.empty(); }));
}

std::string join_filled(const Cells& cells) {
  std::string out;
  for (const auto c : cells) {
    if (c.empty()) continue;
    if (!out.empty()) out += ' ';
    out += c;
  }
  return out;
}

// ---- contents lists ----

// The leader in front of a page number: ".", "…" and spaces.
std::string_view without_leader(std::string_view s) {
  for (;;) {
    if (!s.empty() && (s.front() == '.' || s.front() == ' ')) {
      s.remove_prefix(1);
    } else if (s.starts_with(kEllipsis)) {
      s.remove_prefix(kEllipsis.size());
    } else {
      return s;
    }
  }
}

void append_contents_row(std::string& out, const Cells& row, TextEscape escape) {
  std::size_t k = row.size();
  for (std::size_t j = row.size(); j-- > 0;)
    if (!row[j].empty()) {
      k = j;
      break;
    }
  if (k == row.size()) return;
  std::string_view page = row[k];
  if (page.front() == '.' || page.starts_with(kEllipsis)) {
    const auto rest = without_leader(page);
    if (!rest.empty() && is_page_reference(rest)) page = rest;
  }
  const bool has_page = k > 0 && is_page_reference(page);
  std::string title;
  for (std::size_t j = 0; j < (has_page ? k : k + 1); ++j) {
    if (row[j].empty() || !is_content_cell(row[j])) continue;
    if (!title.empty()) title += ' ';
    title += row[j];
  }
  if (title.empty() && !has_page) return;
  append_line_text(out, title, escape);
  if (has_page) {
    if (!title.empty()) out += '\t';
    append_line_text(out, page, escape);
  }
  out += '\n';
}

std::string contents_list(const CellGrid& rows, TextEscape escape) {
  std::string out;
  for (const auto& r : rows) append_contents_row(out, trimmed_cells(r), escape);
  return out;
}

// ---- grid ----

bool is_note_row(std::string_view c0) {
  if (c0.starts_with(kReferenceMark)) {
    const auto rest = c0.substr(kReferenceMark.size());
    if (rest.empty()) return false;
    const char32_t c = decode_at(rest, 0).first;
    return ascii_digit(c) || (c >= kFullwidthZero && c <= kFullwidthNine);
  }
  if (!c0.empty() && c0.front() == '(') {
    const auto close = c0.find(')', 1);
    if (close != std::string_view::npos && all_ascii_digits(c0.substr(1, close - 1))) return true;
  }
  const auto close = c0.find(')');
  if (close != std::string_view::npos && close > 0 && all_ascii_digits(c0.substr(0, close))) return true;
  return ascii_iprefix(c0, "note:") || ascii_iprefix(c0, "notes:") || ascii_iprefix(c0, "source:") ||
         ascii_iprefix(c0, "sources:");
}

// Figures with note marks dropped: digits, spaces, separators, signs,
// brackets and "%" only ("18.8%", "(1,200)", "+3.5").
bool is_figure_char(char c) {
  return ascii_digit(static_cast<unsigned char>(c)) || c == ' ' || c == ',' || c == '-' || c == '.' || c == '%' ||
         c == '+' || c == '(' || c == ')';
}

bool is_numeric_text(std::string_view text) {
  std::string kept;
  std::string_view s = text;
  if (cell_text::has_script_markup(text)) {
    for (const auto& seg : cell_text::split_script_segments(text))
      if (!(seg.script && cell_text::is_note_marker(seg.text))) kept += seg.text;
    s = kept;
  }
  if (trim_white_space(s).empty()) return true;
  return std::all_of(s.begin(), s.end(), is_figure_char);
}

// A lone first cell under a wide header that reads as a caption
// ("Operating expenses"): letters and a few joiners, 1 to 4 words.
bool is_caption(std::string_view c0) {
  if (c0.size() < kCaptionMinBytes || c0.size() > kCaptionMaxBytes) return false;
  const char last = c0.back();
  if (last == '.' || last == ',' || last == ';' || last == ':') return false;
  bool lowercase = false;
  for (std::size_t i = 0; i < c0.size();) {
    const auto [c, len] = decode_at(c0, i);
    if (ascii_digit(c)) return false;
    if (!(uc::is_letter(c) || base::text::is_white_space(c) || c == '&' || c == '-' || c == '/')) return false;
    lowercase = lowercase || uc::is_lowercase(c);
    i += len;
  }
  if (c0.size() == kCaptionShortBytes && !lowercase) return false;
  if (!first_letter_is_uppercase(c0)) return false;
  const std::size_t words = count_lettered_words(c0);
  return words >= 1 && words <= kCaptionMaxWords;
}

// "2.1 Scope", "3.1.4. Terms": the cell opens with a section number.
bool opens_with_section_number(std::string_view t) {
  const auto words = base::text::split_white_space(t);
  if (words.empty()) return false;
  std::string_view w = words.front();
  while (!w.empty() && (w.back() == '.' || w.back() == ')' || w.back() == ':' || w.back() == '-')) w.remove_suffix(1);
  std::size_t parts = 0;
  for (std::size_t start = 0;;) {
    const auto dot = w.find('.', start);
    const auto part = w.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty() || part.size() > kSectionPartMaxDigits || !all_ascii_digits(part)) return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts >= kSectionMinParts && parts <= kSectionMaxParts;
}

// " and", " or", ",", "-", "/": the row above breaks off mid-phrase. Only the
// end of the cell is read: merges make it grow, and it is asked every row.
bool ends_mid_phrase(std::string_view last_first) {
  std::string_view s = trim_white_space(last_first);
  auto ends_with_word = [&](std::string_view lower_word) {
    if (s.size() < lower_word.size()) return false;
    return ascii_iprefix(s.substr(s.size() - lower_word.size()), lower_word);
  };
  if (s.empty()) return false;
  const char last = s.back();
  return ends_with_word(" and") || ends_with_word(" or") || last == ',' || last == '-' || last == '/';
}

struct Grid {
  std::vector<Row> rows;  // the first is the header
  std::vector<std::string> notes;
};

// The row's cell texts are added cell by cell to the row above; texts past
// its last cell join that last cell rather than being dropped.
void merge_into(Row& last, const Cells& cells) {
  if (last.empty()) last.emplace_back();
  for (std::size_t j = 0; j < cells.size(); ++j) {
    if (cells[j].empty()) continue;
    auto& target = last[std::min(j, last.size() - 1)];
    if (!target.empty()) target += ' ';
    target += cells[j];
  }
}

bool should_merge(const Grid& g, const Cells& cells, std::size_t nonempty) {
  const std::size_t n = cells.size();
  const std::string_view c0 = cells.front();
  Cells rest;
  for (std::size_t j = 1; j < n; ++j)
    if (!cells[j].empty()) rest.push_back(cells[j]);
  const std::size_t h = rest.size();
  std::vector<std::string> storage(h);
  Cells plain(h);
  std::size_t plain_bytes = 0, numeric = 0, upper = 0;
  for (std::size_t j = 0; j < h; ++j) {
    plain[j] = cell_text::strip_script_markup(rest[j], storage[j]);
    plain_bytes += plain[j].size();
    numeric += is_numeric_text(rest[j]);
    upper += uc::is_uppercase(first_char_where(plain[j], uc::is_alnum));
  }
  const bool single_short = h == 1 && plain[0].size() < kSingleShortBytes;
  const bool short_rest = h == 0 || static_cast<float>(plain_bytes) / static_cast<float>(h) <= kShortRestMeanBytes;
  const bool numeric_row = h >= 2 && short_rest && numeric > h / 2;

  std::size_t first = 0;
  while (cells[first].empty()) ++first;
  const std::string_view t = cells[first];
  std::size_t upper_after = 0;
  for (std::size_t j = first + 1; j < n; ++j) upper_after += !cells[j].empty() && first_letter_is_uppercase(cells[j]);

  const std::size_t header_columns = g.rows.empty() ? n : count_filled(g.rows.front());
  const Row* last = g.rows.empty() ? nullptr : &g.rows.back();
  const std::size_t last_nonempty = last ? count_filled(*last) : 0;
  const std::string_view last_first = last && !last->empty() ? std::string_view(last->front()) : std::string_view();
  const bool last_first_empty = last && !last->empty() && last->front().empty();

  bool title = false, header_like = false, continuation = false;
  if (!c0.empty()) {
    title = (starts_with_list_number(c0) || first_letter_is_uppercase(c0)) && nonempty >= 2 &&
            std::any_of(rest.begin(), rest.end(), [](std::string_view r) { return is_title_like_cell(r); });
    if (nonempty == 1 && header_columns >= kCaptionHeaderCells && is_caption(c0)) title = true;
  } else {
    header_like = n >= kHeaderLikeMinCells && h == n - 1 && upper + 1 >= h;
    if (first == 1 && is_title_like_cell(t)) {
      if (n == 2) {
        title = opens_with_section_number(t);
      } else if (upper_after > 0 && h >= 2) {
        title = true;
      } else if (h == 1 && last_first_empty) {
        title = count_lettered_words(t) >= kTitleMinWords;
      }
    }
    continuation = h > 0 && !numeric_row && !title && !header_like && !single_short && g.rows.size() >= 2;
  }
  if (continuation) return true;

  const std::size_t threshold =
      header_columns > kWideHeaderCells ? header_columns / 2 : (header_columns == 0 ? 0 : header_columns - 1);
  if (g.rows.size() < 2 || nonempty > threshold) return false;
  const bool lowercase_evidence = uc::is_lowercase(first_char_where(c0, uc::is_letter)) && ends_mid_phrase(last_first);
  bool blocked = title || header_like || numeric_row;
  if (last_nonempty <= nonempty) blocked = blocked || !lowercase_evidence || last_nonempty < nonempty;
  return !blocked && !single_short;
}

// The second line of a header wrapped in a few of its cells ("Fraction of"
// / "Wealth Lost"): no stub, under half as many cells as the header, each
// under a header cell, and no figure in either (an axis title under the
// ticks of a chart read as a table joins nothing). A second header level
// fills more ("% points", "period" under "Change in recent years").
bool continues_header(const Grid& g, const Cells& cells, std::size_t nonempty) {
  if (g.rows.size() != 1 || !cells.front().empty()) return false;
  const Row& header = g.rows.front();
  if (2 * nonempty >= count_filled(header)) return false;
  for (std::size_t j = 0; j < cells.size(); ++j) {
    if (cells[j].empty()) continue;
    if (j >= header.size() || header[j].empty() || is_numeric_text(cells[j]) || is_numeric_text(header[j]))
      return false;
  }
  return true;
}

void add_row(Grid& g, const Row& source) {
  const Cells cells = trimmed_cells(source);
  const std::size_t nonempty = count_filled(cells);
  if (nonempty == 0) return;
  if (is_note_row(cells.front())) {
    g.notes.push_back(join_filled(cells));
    return;
  }
  if (continues_header(g, cells, nonempty) || should_merge(g, cells, nonempty)) {
    merge_into(g.rows.back(), cells);
    return;
  }
  g.rows.emplace_back(cells.begin(), cells.end());
}

// The header and its separator take the widest row's width: renderers hide
// the cells of rows longer than the header.
std::string print(const Grid& g, TextEscape escape) {
  std::string out;
  std::size_t width = 0;
  for (const auto& r : g.rows) width = std::max(width, r.size());
  for (std::size_t i = 0; i < g.rows.size(); ++i) {
    out += '|';
    for (const auto& c : g.rows[i]) {
      append_cell_text(out, c, escape);
      out += '|';
    }
    if (i == 0) {
      out.append(width - g.rows[i].size(), '|');
      out += "\n|";
      for (std::size_t k = 0; k < width; ++k) out += "---|";
    }
    out += '\n';
  }
  // Notes of a grid without rows are still text the table took.
  if (!g.notes.empty() && !out.empty()) out += '\n';
  for (const auto& note : g.notes) {
    append_line_text(out, note, escape);
    out += '\n';
  }
  return out;
}

std::string grid(const CellGrid& rows, TextEscape escape) {
  Grid g;
  for (const auto& r : rows) add_row(g, r);
  return print(g, escape);
}

}  // namespace

std::string table_to_markdown(const common::DetectedTable& table, TextEscape escape) {
  // Rows without cells print nothing wherever they stand, so a table whose
  // first rows are empty still prints the rows after them.
  return table.is_contents_table ? contents_list(table.cells, escape) : grid(table.cells, escape);
}

}  // namespace folioscan::tables::format
