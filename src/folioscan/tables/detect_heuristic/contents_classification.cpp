// The contents-table test: four ways a grid reads as a table of contents,
// tried in order (numbered rows with dot leaders, inline leaders, numbered
// sections over page numbers, then page values of narrow grids), the first
// that holds deciding. Shares are single-precision quotients.
#include "folioscan/tables/detect_heuristic/contents_classification.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/unicode_space.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/tables/detect_heuristic/contents_list.h"
#include "folioscan/tables/detect_heuristic/text_shares.h"
#include "folioscan/tables/table_routines.h"

namespace folioscan::tables::detect_heuristic {
namespace {

constexpr float kEntryRowShare = 0.3f;
constexpr std::size_t kMinLeaderDots = 3;
constexpr std::size_t kMinTrailingDots = 3;  // "Scope ..." loses more than two
constexpr std::size_t kMaxListNumberDigits = 4;
// Numbered sections: more rows than this, most rows numbered, a page column.
constexpr std::size_t kMinSectionRows = 4;
constexpr float kSectionedShare = 0.6f;
constexpr std::size_t kMinLastCells = 3;
constexpr float kNumericLastShare = 0.7f;
constexpr std::size_t kMinSectionParts = 2;
constexpr std::size_t kMaxSectionParts = 6;
constexpr std::size_t kMaxSectionPartDigits = 3;
// Page-value tests: narrow grids only.
constexpr std::size_t kMinPageValueColumns = 2;
constexpr std::size_t kMaxPageValueColumns = 3;
constexpr std::size_t kLongListRows = 5;
constexpr std::size_t kMinFilledRows = 4;
constexpr float kValueShare = 0.7f;
constexpr float kLetteredShare = 0.6f;
constexpr float kRisingShare = 0.7f;
// An unbroken run of page values (1, 2, 3, ...) is as likely a numbered list:
// its titles must be phrases, not single words.
constexpr float kRunTitleWords = 1.8f;
constexpr std::size_t kMaxShortNumberBytes = 4;
// Inline leaders.
constexpr std::size_t kMinInlineCells = 4;
constexpr float kInlineShare = 0.25f;

constexpr char32_t kEllipsis = 0x2026;
constexpr std::string_view kEllipsisUtf8 = "\u2026";


std::vector<std::string_view> split(std::string_view t, std::string_view sep) {
  std::vector<std::string_view> parts;
  std::size_t from = 0;
  for (std::size_t at; (at = t.find(sep, from)) != std::string_view::npos; from = at + sep.size())
    parts.push_back(t.substr(from, at - from));
  parts.push_back(t.substr(from));
  return parts;
}

// "12", "A-3", "IV-2" (digits, capitals and '-', a digit among them), or page
// lists such as "12, 15".
bool is_number_cell(std::string_view cell) {
  const std::string_view t = fonts::text_utils::trim_ws(cell);
  bool digit = false, code = !t.empty();
  for (char c : t) {
    digit = digit || is_ascii_digit(c);
    code = code && (is_ascii_digit(c) || (c >= 'A' && c <= 'Z') || c == '-');
  }
  if (code && digit) return true;
  const auto parts = split(t, ", ");
  return std::all_of(parts.begin(), parts.end(), [](std::string_view p) {
    return all_ascii_digits(p) && p.size() <= kMaxListNumberDigits;
  });
}

// A cell of dots alone, right of a cell with a letter.
bool is_dot_leader_cell(std::string_view cell) {
  const std::string_view t = fonts::text_utils::trim_ws(cell);
  std::size_t dots = 0;
  for (char32_t c : fonts::text::decode_utf8(t)) {
    if (c == U'.') {
      ++dots;
    } else if (!base::text::is_white_space(c)) {
      return false;
    }
  }
  return dots >= kMinLeaderDots && dots * 2 > t.size();
}

// A title that runs into its leader: "Introduction ....".
bool ends_in_leader(std::string_view cell) {
  const std::string_view t = fonts::text_utils::trim_ws(cell);
  std::size_t end = t.size();
  while (end > 0 && t[end - 1] == '.') --end;
  return t.size() - end >= kMinTrailingDots && end > 0 && t[end - 1] == ' ' && has_letter(t);
}

bool is_entry_row(const std::vector<std::string>& row) {
  if (!std::any_of(row.begin(), row.end(), [](const std::string& c) { return is_number_cell(c); })) return false;
  bool letter_left = false;
  for (const auto& cell : row) {
    if ((letter_left && is_dot_leader_cell(cell)) || ends_in_leader(cell)) return true;
    letter_left = letter_left || has_letter(cell);
  }
  return false;
}

// Pieces of one to three digits between '.'s, as many as the bounds allow.
bool has_section_pieces(std::string_view word, std::size_t min_parts, std::size_t max_parts) {
  const auto parts = split(word, ".");
  if (parts.size() < min_parts || parts.size() > max_parts) return false;
  return std::all_of(parts.begin(), parts.end(),
                     [](std::string_view p) { return all_ascii_digits(p) && p.size() <= kMaxSectionPartDigits; });
}

// "1.2", "3.10.4" with a trailing '.' allowed, two to six parts.
bool is_section_word(std::string_view word) {
  while (!word.empty() && word.back() == '.') word.remove_suffix(1);
  return has_section_pieces(word, kMinSectionParts, kMaxSectionParts);
}

// The same with ':' also taken off the end, and at least two parts.
bool is_dotted_section_number(std::string_view word) {
  while (!word.empty() && (word.back() == '.' || word.back() == ':')) word.remove_suffix(1);
  return has_section_pieces(word, kMinSectionParts, std::numeric_limits<std::size_t>::max());
}

// "1", "2.", "3.1", "4)": a section number of one to six parts.
bool is_section_number(std::string_view word) {
  if (!word.empty() && word.back() == ')') word.remove_suffix(1);
  while (!word.empty() && word.back() == '.') word.remove_suffix(1);
  return has_section_pieces(word, 1, kMaxSectionParts);
}

std::string_view cell_at(const std::vector<std::string>& row, std::size_t i) {
  return i < row.size() ? std::string_view(row[i]) : std::string_view();
}

bool numbered_sections(const CellGrid& grid, std::size_t columns) {
  if (grid.size() < kMinSectionRows || columns < kMinPageValueColumns) return false;
  std::size_t sectioned = 0, last = 0, numeric_last = 0;
  for (const auto& row : grid) {
    for (const auto& cell : row) {
      const std::string_view t = fonts::text_utils::trim_ws(cell);
      if (t.empty()) continue;
      const auto words = fonts::text_utils::words(t);
      sectioned += is_section_word(words.front()) ? 1 : 0;
      break;
    }
    const std::string_view l = fonts::text_utils::trim_ws(cell_at(row, columns - 1));
    if (l.empty()) continue;
    ++last;
    const auto words = fonts::text_utils::words(l);
    numeric_last += std::all_of(words.begin(), words.end(), [](const std::string& w) { return all_ascii_digits(w); });
  }
  return share(sectioned, grid.size()) >= kSectionedShare && last >= kMinLastCells &&
         share(numeric_last, last) >= kNumericLastShare;
}

// ".." or "…", or dots set apart (". . 3", as LaTeX sets its leaders).
bool starts_with_leader(std::string_view t) {
  if (t.substr(0, 3) == kEllipsisUtf8) return true;
  std::size_t dots = 0;
  for (std::size_t i = 0; i < t.size() && (t[i] == '.' || (t[i] == ' ' && i > 0 && t[i - 1] == '.')); ++i)
    dots += t[i] == '.' ? 1 : 0;
  return dots >= 2;
}

bool is_dots_only(std::string_view t) {
  if (t.size() < 2) return false;
  for (char32_t c : fonts::text::decode_utf8(t))
    if (c != U'.' && c != kEllipsis) return false;
  return true;
}

// The page cell without the leader that runs into it.
std::string_view strip_leading_leader(std::string_view t) {
  while (!t.empty()) {
    if (t.front() == '.' || t.front() == ' ') {
      t.remove_prefix(1);
    } else if (t.substr(0, kEllipsisUtf8.size()) == kEllipsisUtf8) {
      t.remove_prefix(kEllipsisUtf8.size());
    } else {
      break;
    }
  }
  return t;
}

std::size_t lettered_words(std::string_view t) {
  std::size_t n = 0;
  for (const auto& w : fonts::text_utils::words(t)) n += has_letter(w) ? 1 : 0;
  return n;
}

// The words of a title for the unbroken-run test. A section number before a
// lettered title counts as one of them: "1 Introduction" is a numbered
// contents entry, not the single word of a list whose rows are counted (a
// short document with one section a page has page values 2, 3, 4, ...).
std::size_t title_words(std::string_view t) {
  const auto words = fonts::text_utils::words(t);
  std::size_t n = lettered_words(t);
  if (words.size() >= 2 && is_section_number(words.front()) && has_letter(words[1])) ++n;
  return n;
}

// "1.", "12)" as the first word of a title.
bool is_short_list_number(std::string_view word) {
  if (word.size() > kMaxShortNumberBytes || word.size() < 2) return false;
  if (word.back() != '.' && word.back() != ')') return false;
  return all_ascii_digits(word.substr(0, word.size() - 1));
}

// A figure: digits with the separators and signs of numbers, at least one digit.
bool is_figure(std::string_view w) {
  bool digit = false;
  for (char c : w) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (c != ',' && c != '.' && c != '%' && c != '-' && c != '+')
      return false;
  }
  return digit;
}

// Rows whose title (the cells before the page column, dot leaders left out)
// ends in a figure, among the rows with a page value: "France 51 | 48" is a
// row of figures, not an entry pointing to page 48.
bool titles_end_in_figures(const CellGrid& grid, const std::vector<std::optional<std::uint32_t>>& page,
                           std::size_t columns) {
  std::size_t valued = 0, figured = 0;
  for (std::size_t r = 0; r < grid.size(); ++r) {
    if (!page[r]) continue;
    ++valued;
    std::string_view last_word;
    for (std::size_t c = 0; c + 1 < columns; ++c) {
      const auto words = base::text::split_white_space(cell_at(grid[r], c));
      if (!words.empty() && !is_dots_only(words.back())) last_word = words.back();
    }
    figured += is_figure(last_word) && !is_dotted_section_number(std::string(last_word));
  }
  return valued > 0 && 2 * figured >= valued;
}

bool long_list(const CellGrid& grid, const std::vector<std::optional<std::uint32_t>>& page, std::size_t columns,
               bool leader) {
  if (!page.front()) return false;
  if (!leader && titles_end_in_figures(grid, page, columns)) return false;
  std::size_t filled = 0;
  std::vector<std::uint32_t> values;
  for (std::size_t r = 0; r < grid.size(); ++r) {
    if (fonts::text_utils::trim_ws(cell_at(grid[r], columns - 1)).empty()) continue;
    ++filled;
    if (page[r]) values.push_back(*page[r]);
  }
  if (filled < kMinFilledRows || kValueShare * static_cast<float>(filled) > static_cast<float>(values.size()))
    return false;
  std::size_t lettered = 0, lettered_word_total = 0;
  for (const auto& row : grid) {
    const std::string_view first = cell_at(row, 0);
    if (!has_letter(first)) continue;
    ++lettered;
    lettered_word_total += title_words(first);
  }
  if (kLetteredShare * static_cast<float>(grid.size()) > static_cast<float>(lettered) || values.size() < 2)
    return false;
  const std::size_t rising = count_rising_pairs(values, 2);
  if (static_cast<float>(rising) < kRisingShare * static_cast<float>(values.size() - 1)) return false;
  std::vector<std::uint32_t> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  const bool distinct = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
  if (distinct && sorted.back() - sorted.front() + 1 == sorted.size())
    return share(lettered_word_total, lettered) >= kRunTitleWords;
  return true;
}

// The parts of a heading's section number ("2.1" -> 2, 1), written bare as
// headings number themselves; none for another word or a list number ("2.").
std::optional<std::vector<std::uint32_t>> section_parts(std::string_view word) {
  if (word.empty() || !is_ascii_digit(word.back()) || !is_section_number(word)) return std::nullopt;
  std::vector<std::uint32_t> out;
  for (std::string_view p : split(word, ".")) {
    std::uint32_t v = 0;
    for (char c : p) v = 10 * v + static_cast<std::uint32_t>(c - '0');
    out.push_back(v);
  }
  return out;
}

bool short_list(const CellGrid& grid, const std::vector<std::optional<std::uint32_t>>& page, std::size_t columns,
                bool leader) {
  if (!std::all_of(page.begin(), page.end(), [](const auto& v) { return v.has_value(); })) return false;
  if (!leader && titles_end_in_figures(grid, page, columns)) return false;
  // Titles led by section numbers in their order ("1", "2", "2.1"): a short
  // contents list, where sections may share a page.
  bool numbered_in_order = true;
  std::optional<std::vector<std::uint32_t>> last_number;
  for (const auto& row : grid) {
    const std::string_view first = fonts::text_utils::trim_ws(cell_at(row, 0));
    if (first.empty()) continue;
    const auto words = fonts::text_utils::words(first);
    const auto number = words.size() < 2 ? std::nullopt : section_parts(words.front());
    numbered_in_order = numbered_in_order && number && has_letter(words[1]) && (!last_number || *last_number < *number);
    last_number = number;
  }
  std::size_t titled = 0;
  for (const auto& row : grid) {
    const std::string_view first = fonts::text_utils::trim_ws(cell_at(row, 0));
    if (first.empty()) continue;
    ++titled;
    const auto words = fonts::text_utils::words(first);
    if (words.size() < 2 || !has_letter(first)) return false;
    if (!leader && !is_short_list_number(words.front()) && !numbered_in_order &&
        std::none_of(words.begin(), words.end(), [](const std::string& w) { return is_dotted_section_number(w); }))
      return false;
  }
  if (titled < 2) return false;
  for (std::size_t i = 1; i < page.size(); ++i)
    if (*page[i] < *page[i - 1] || (*page[i] == *page[i - 1] && !numbered_in_order)) return false;
  return true;
}

}  // namespace

bool is_contents_table(const CellGrid& grid) {
  if (grid.empty()) return false;
  const std::size_t columns = grid.front().size();
  const std::size_t rows = grid.size();

  const auto entry_rows =
      static_cast<std::size_t>(std::count_if(grid.begin(), grid.end(), [](const auto& row) { return is_entry_row(row); }));
  if (share(entry_rows, rows) >= kEntryRowShare) return true;
  if (is_inline_leader_index(grid)) return true;
  if (numbered_sections(grid, columns)) return true;

  if (rows < 2 || columns < kMinPageValueColumns || columns > kMaxPageValueColumns) return false;
  bool leader = false;
  for (const auto& row : grid) {
    leader = leader || starts_with_leader(fonts::text_utils::trim_ws(cell_at(row, columns - 1)));
    for (const auto& cell : row) leader = leader || is_dots_only(fonts::text_utils::trim_ws(cell));
  }
  std::vector<std::optional<std::uint32_t>> page;
  page.reserve(rows);
  for (const auto& row : grid) {
    const std::string_view cell = cell_at(row, columns - 1);
    page.push_back(parse_page_number(leader ? strip_leading_leader(cell) : fonts::text_utils::trim_ws(cell)));
  }
  if (rows >= kLongListRows) return long_list(grid, page, columns, leader);
  return short_list(grid, page, columns, leader);
}

bool is_inline_leader_index(const CellGrid& grid) {
  std::size_t n = 0, entries = 0;
  for (const auto& row : grid) {
    for (const auto& cell : row) {
      const std::string_view t = fonts::text_utils::trim_ws(cell);
      if (t.empty()) continue;
      ++n;
      const std::size_t f = t.find("...");
      if (f == std::string_view::npos) continue;
      std::string_view rest = t.substr(f + 3);
      while (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
      const bool spaced_after = rest.empty() || rest.front() == ' ';
      if (!spaced_after || (f > 0 && t[f - 1] != ' ')) continue;
      const std::string_view page = fonts::text_utils::trim_ws(rest);
      bool digit = false, page_chars = !page.empty();
      for (char c : page) {
        digit = digit || is_ascii_digit(c);
        page_chars = page_chars && (is_ascii_digit(c) || c == ' ' || c == '$' || c == ',' || c == '-' || c == '.');
      }
      if (!page_chars || !digit) continue;
      const std::string_view prefix = t.substr(0, f);
      if (has_letter(prefix) || fonts::text_utils::trim_ws(prefix).empty()) ++entries;
    }
  }
  return n >= kMinInlineCells && share(entries, n) >= kInlineShare;
}

bool has_leader_cells(const CellGrid& grid) {
  for (const auto& row : grid)
    for (const auto& cell : row) {
      const std::string_view t = fonts::text_utils::trim_ws(cell);
      if (!t.empty() && without_trailing_leader(t).size() < t.size()) return true;
    }
  return is_inline_leader_index(grid);
}

}  // namespace folioscan::tables::detect_heuristic
