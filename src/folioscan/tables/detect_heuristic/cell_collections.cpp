/*
 * Gathers and counts the cells of a grid for tests on its content. The gathered results are views
 * of, or pointers to, strings the caller owns, so the grid must outlive them and stay unchanged.
 * Some routines skip only empty strings while others also skip blank ones, so their counts can
 * differ for the same grid.
 */
#include "folioscan/tables/detect_heuristic/cell_collections.h"

#include "base/text/unicode_space.h"

namespace folioscan::tables::detect_heuristic {
namespace {

// Share of numeric characters that makes a cell numeric.
constexpr float kNumericCellShare = 0.6f;
// Texts of this many bytes or more are no short digit cells.
constexpr std::size_t kShortDigitBytes = 3;

bool is_numeric_char(char32_t c) {
  if (c >= U'0' && c <= U'9') return true;
  switch (c) {
    case U',': case U'.': case U'-': case U'+': case U'%': case U'\u20AC': case U'$': case U'\u00A3':
    case U'\u00A5': case U'(': case U')':
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<std::string_view> nonempty_trimmed_cell_texts(const CellGrid& rows) {
  std::vector<std::string_view> out;
  for (const auto& row : rows)
    for (const auto& c : row) {
      auto t = base::text::trim_white_space(c);
      if (!t.empty()) out.push_back(t);
    }
  return out;
}

std::vector<std::string_view> nonempty_trimmed_cells_after(const CellGrid& rows, std::size_t skip) {
  std::vector<std::string_view> out;
  for (std::size_t r = skip; r < rows.size(); ++r)
    for (const auto& c : rows[r])
      if (!base::text::trim_white_space(c).empty()) out.push_back(c);
  return out;
}

std::vector<std::string_view> first_cell_texts(const CellGrid& rows) {
  std::vector<std::string_view> out;
  for (const auto& row : rows) {
    // Rows without a usable first cell leave no gap in the result, so its positions do not match
    // row numbers.
    if (row.empty()) continue;
    auto t = base::text::trim_white_space(row.front());
    if (!t.empty()) out.push_back(t);
  }
  return out;
}

std::vector<const std::string*> nonempty_cell_refs(const CellGrid& rows) {
  std::vector<const std::string*> out;
  for (const auto& row : rows)
    for (const auto& c : row)
      if (!c.empty()) out.push_back(&c);
  return out;
}

std::vector<const std::string*> nonblank_string_refs(const std::vector<std::string>& row) {
  std::vector<const std::string*> out;
  for (const auto& c : row)
    if (!base::text::trim_white_space(c).empty()) out.push_back(&c);
  return out;
}

// `start` is a running total, so counts over several grids can be chained.
std::size_t count_nonempty_cells(const CellGrid& rows, std::size_t start) {
  for (const auto& row : rows)
    for (const auto& c : row) start += c.empty() ? 0 : 1;
  return start;
}

std::vector<std::size_t> row_nonempty_cell_counts(const CellGrid& rows) {
  std::vector<std::size_t> out;
  out.reserve(rows.size());
  for (const auto& row : rows) {
    std::size_t n = 0;
    for (const auto& c : row) n += c.empty() ? 0 : 1;
    // Rows with no content add a zero, which keeps the result aligned with the row numbers.
    out.push_back(n);
  }
  return out;
}

bool is_numeric_cell(std::string_view cell) {
  auto t = base::text::trim_white_space(cell);
  if (t.empty()) return false;
  std::size_t numeric = 0, all = 0;
  for (std::size_t i = 0; i < t.size();) {
    auto [c, len] = base::text::decode_at(t, i);
    numeric += is_numeric_char(c) ? 1 : 0;
    ++all;
    i += len;
  }
  // Spaces inside the text count in the total. "$1,200 M" has 6 numeric characters of 8 and
  // passes; "12 kg" has 2 of 5 and fails.
  return static_cast<float>(numeric) / static_cast<float>(all) >= kNumericCellShare;
}

std::size_t count_numeric_cells(const CellGrid& rows, std::size_t start) {
  for (const auto& row : rows)
    for (const auto& c : row) start += is_numeric_cell(c) ? 1 : 0;
  return start;
}

// Stricter than is_numeric_cell: one foreign character rejects the text, and at least one digit is
// needed. "-1.5" passes, while "5%" and "-" do not.
bool is_numeric_cell_text(std::string_view text) {
  auto t = base::text::trim_white_space(text);
  bool digit = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c != ',' && c != '.' && c != '-' && c != '+') {
      return false;
    }
  }
  return digit;
}

// Nothing is trimmed, so "12" passes but "1 " and "123" fail. An empty list and empty strings
// pass.
bool all_short_digit_cells(const std::vector<const std::string*>& texts) {
  for (const auto* t : texts) {
    if (t->size() >= kShortDigitBytes) return false;
    for (char c : *t)
      if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace folioscan::tables::detect_heuristic
