// The content tests of a candidate borderless table. Shares are compared as
// single-precision quotients, as the detector's thresholds were tuned.
#include "folioscan/tables/detect_heuristic/content_tests.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/unicode_space.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/tables/detect_heuristic/cell_collections.h"
#include "folioscan/tables/detect_heuristic/text_shares.h"

namespace folioscan::tables::detect_heuristic {
namespace {

// Key-value layout: fewer columns than this, keys in more than half the rows,
// and more than this share of rows with fewer than three filled cells.
constexpr std::size_t kKeyValueMaxColumns = 7;
constexpr float kKeyRowShare = 0.5f;
constexpr std::size_t kFewCells = 3;
constexpr float kFewRowShare = 0.7f;
// Applies to all-capitals keys only; a cell ending in ':' is a key at any length.
constexpr std::size_t kMinCapsKeyBytes = 4;
// Consistent columns: wide grids allow a quarter of their columns either side
// of the usual fill and need fewer matching rows.
constexpr std::size_t kWideGridColumns = 16;
constexpr std::size_t kNarrowFillTolerance = 2;
constexpr float kWideMatchShare = 0.25f;
constexpr float kNarrowMatchShare = 0.4f;
// Table-like content.
constexpr std::size_t kShortCodeBytes = 10;
constexpr std::size_t kMinDateDigits = 4;
constexpr std::size_t kManyColumns = 3;
constexpr float kMainDataShare = 0.2f;
constexpr float kBodyDataShare = 0.3f;
// Compared with a whole-number mean, so the fraction is dropped first.
constexpr std::size_t kShortCellMeanBytes = 26;
// Paragraph content.
constexpr std::size_t kMinParagraphCells = 3;
constexpr float kHyphenatedShare = 0.03f;
constexpr std::size_t kSparseMinRows = 11;
constexpr float kSparseEmptyShare = 0.55f;
constexpr std::size_t kMinLetterSpacedChars = 9;
constexpr float kLetterSpacedShare = 0.08f;
constexpr std::size_t kLongCellBytes = 60;
constexpr float kLongShare = 0.2f;
constexpr float kLongMeanBytes = 40.0f;
constexpr float kMostlyLongShare = 0.3f;

std::size_t column_count(const CellGrid& grid) { return grid.empty() ? 0 : grid.front().size(); }

bool contains(std::string_view t, std::string_view part) { return t.find(part) != std::string_view::npos; }

// The trailing colon is tested first, so "Name:" passes whatever its letters; without one, a
// single character outside capitals, white space and parentheses rules the cell out.
bool is_key_cell(std::string_view cell) {
  const std::string_view t = fonts::text_utils::trim_ws(cell);
  if (t.empty()) return false;
  if (t.back() == ':') return true;
  if (t.size() < kMinCapsKeyBytes) return false;
  for (char32_t c : fonts::text::decode_utf8(t))
    if (!fonts::text::is_uppercase(c) && !base::text::is_white_space(c) && c != '(' && c != ')') return false;
  return true;
}

// Dates and number ranges: 12/2020, 1990-1995.
bool is_date_or_range(std::string_view t) {
  // Ten bytes just hold a full date such as 12/12/2020. A text without '/' or '-' is left to the
  // other data tests.
  if (t.size() > kShortCodeBytes || (!contains(t, "/") && !contains(t, "-"))) return false;
  std::size_t digits = 0;
  for (char c : t) {
    if (is_ascii_digit(c)) {
      ++digits;
    } else if (c != '/' && c != '-') {
      return false;
    }
  }
  // Four digits keep fractions such as "1/2" out, while "1/2020" passes with five.
  return digits >= kMinDateDigits;
}

// Part numbers and codes: A12, 3b, X2000.
bool is_code(std::string_view t) {
  if (t.size() > kShortCodeBytes || !has_ascii_digit(t)) return false;
  for (char32_t c : fonts::text::decode_utf8(t))
    if (!fonts::text::is_alnum(c)) return false;
  return true;
}

// The digit and the mark may stand anywhere in the text, and case counts: "5 V" passes, "5 v" does
// not.
bool has_unit_mark(std::string_view t) {
  if (!has_ascii_digit(t)) return false;
  for (std::string_view mark : {"\u00B0", "V", "A", "Hz", "mA", "\u00B5", "pin", "MHz", "kHz"})
    if (contains(t, mark)) return true;
  return false;
}

bool is_data_like(std::string_view t) {
  if (is_numeric_cell_text(t) || is_date_or_range(t) || is_code(t) || has_unit_mark(t)) return true;
  if (contains(t, "(") && contains(t, ")") && has_ascii_digit(t)) return true;
  // Temperature ranges written out: "-40 °C to 85 °C".
  return (contains(t, "\u00B0C") || contains(t, "\u00B0F")) && contains(t, "to");
}

// The letter before the final '-' marks a word broken at a line end: "docu-" passes, "12-" does
// not.
bool is_hyphenated(std::string_view t) {
  if (t.size() < 2 || t.back() != '-') return false;
  const auto chars = fonts::text::decode_utf8(t);
  return chars.size() >= 2 && fonts::text::is_letter(chars[chars.size() - 2]);
}

// "T a b l e": single letters and single spaces, alternating.
bool is_spaced_letters(std::string_view t) {
  const auto chars = fonts::text::decode_utf8(t);
  if (chars.size() < kMinLetterSpacedChars) return false;
  // Even positions must hold letters and odd ones a plain space, so one double space or two
  // adjacent letters fail the whole text.
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (i % 2 == 0 ? !fonts::text::is_letter(chars[i]) : chars[i] != U' ') return false;
  return true;
}

}  // namespace

// Both shares must be exceeded, not just met: ten rows need six keys and eight rows with fewer
// than three filled cells.
bool is_key_value_layout(const CellGrid& grid) {
  if (grid.empty()) return false;
  std::size_t keys = 0, few = 0;
  // A wholly blank row has a fill of 0 and counts here as well.
  for (std::size_t fill : row_nonempty_cell_counts(grid)) few += fill < kFewCells ? 1 : 0;
  for (const auto& row : grid) keys += !row.empty() && is_key_cell(row.front()) ? 1 : 0;
  return column_count(grid) < kKeyValueMaxColumns && share(keys, grid.size()) > kKeyRowShare &&
         share(few, grid.size()) > kFewRowShare;
}

bool has_consistent_columns(const CellGrid& grid) {
  // One or two rows cannot show a usual fill, so they pass.
  if (grid.size() < 3) return true;
  std::map<std::size_t, std::size_t> rows_by_fill;
  for (std::size_t fill : row_nonempty_cell_counts(grid)) ++rows_by_fill[fill];
  std::size_t mode = 0, mode_rows = 0;
  for (const auto& [fill, rows] : rows_by_fill) {
    if (rows >= mode_rows) {  // ascending fills: a tie goes to the larger
      mode = fill;
      mode_rows = rows;
    }
  }
  const std::size_t columns = column_count(grid);
  const bool wide = columns >= kWideGridColumns;
  const std::size_t tolerance = wide ? columns / 4 : kNarrowFillTolerance;
  // The sizes are unsigned: with a mode of 1 and a tolerance of 2, a plain subtraction would wrap
  // to a huge bound and no row would match.
  const std::size_t low = mode > tolerance ? mode - tolerance : 0;
  std::size_t matching = 0;
  for (const auto& [fill, rows] : rows_by_fill)
    if (fill >= low && fill <= mode + tolerance) matching += rows;
  // Fills 5, 5, 2, 1, 8 in a narrow grid give mode 5 and the window 3 to 7; two matching rows of
  // five only equal 0.4, so the grid fails.
  return share(matching, grid.size()) > (wide ? kWideMatchShare : kNarrowMatchShare);
}

bool has_table_like_content(const CellGrid& grid, bool body_font_pass) {
  std::size_t data = 0, bytes = 0;
  // The first row is left out because header texts would dilute the data share.
  const std::vector<std::string_view> cells = nonempty_trimmed_cells_after(grid, 1);
  for (std::string_view cell : cells) {
    const std::string_view t = fonts::text_utils::trim_ws(cell);
    bytes += t.size();
    data += is_data_like(t) ? 1 : 0;
  }
  const std::size_t n = cells.size();
  // Must stay ahead of the division by n below.
  if (n == 0) return false;
  const std::size_t columns = column_count(grid);
  // From three columns on, one filled cell below the first row is enough; the data shares decide
  // only for narrower grids.
  if (columns >= kManyColumns) return true;
  if (!body_font_pass) return share(data, n) > kMainDataShare;
  if (share(data, n) > kBodyDataShare) return true;
  // Two short columns (terms and values) read as a table even without data.
  return columns == 2 && bytes / n < kShortCellMeanBytes;
}

bool is_paragraph_content(const CellGrid& grid) {
  const std::size_t columns = column_count(grid);
  // Keeps the cell total, the divisor of the sparse test, above zero.
  if (grid.empty() || columns == 0) return false;
  const std::vector<std::string_view> texts = nonempty_trimmed_cell_texts(grid);
  const std::size_t c = texts.size();
  if (c <= kMinParagraphCells) return false;

  std::size_t hyphenated = 0, spaced = 0, long_cells = 0, bytes = 0;
  for (std::string_view t : texts) {
    hyphenated += is_hyphenated(t) ? 1 : 0;
    spaced += is_spaced_letters(t) ? 1 : 0;
    long_cells += t.size() > kLongCellBytes ? 1 : 0;
    bytes += t.size();
  }
  // With up to 33 filled cells a single hyphenated one is enough (1/33 is about 0.0303).
  if (share(hyphenated, c) > kHyphenatedShare) return true;
  // Eleven rows of four columns have 44 places: 19 filled leave about 57% empty and pass as
  // sparse, 20 leave about 55% (0.545) and do not.
  if (grid.size() >= kSparseMinRows && 1.0f - share(c, grid.size() * columns) > kSparseEmptyShare) return true;
  if (spaced > 0 && share(spaced, c) > kLetterSpacedShare) return true;
  const float long_share = share(long_cells, c);
  // Of ten cells, four long ones decide alone; three only equal 0.3 and also need a mean above 40
  // bytes.
  return (long_share > kLongShare && share(bytes, c) > kLongMeanBytes) || long_share > kMostlyLongShare;
}

}  // namespace folioscan::tables::detect_heuristic
