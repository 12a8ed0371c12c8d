// Reading a region as a contents list: rows from the grid, one entry test per
// line, then the rules that turn away look-alikes (year lists, two columns of
// entries, page values that do not run through a document, numbers that do
// not share a right edge, a dense numbered run under a header row) before the
// two-column table is built and classified.
#include "folioscan/tables/detect_heuristic/contents_list.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "base/text/unicode_space.h"
#include "folioscan/common/float_orderings.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/tables/detect_heuristic/item_filters.h"
#include "folioscan/tables/detect_heuristic/leader_pieces.h"
#include "folioscan/tables/detect_heuristic/text_shares.h"
#include "folioscan/tables/grid/grid.h"
#include "folioscan/tables/shared_routines.h"
#include "folioscan/tables/tables_log.h"

namespace folioscan::tables::detect_heuristic {
namespace {

constexpr std::size_t kMaxPageDigits = 4;
// A page number may sit this far left of where its label ends.
constexpr float kLabelOverlap = 1.0f;
// A page number in a font smaller than this share of the label's is a mark,
// not a page.
constexpr float kPageSizeShare = 0.75f;
// A leading section number: at most this long, no run of more digits.
constexpr std::size_t kMaxNumberPrefixBytes = 10;
constexpr std::size_t kMaxNumberPrefixRun = 3;
// Label items farther apart than this leave a gap in the line; one gap is
// allowed after a short first item (a section number).
constexpr float kWideLabelGap = 20.0f;
constexpr std::size_t kMaxNumberItemChars = 7;
// A contents list needs more than this many rows, and this many entries.
constexpr std::size_t kMaxRowsWithoutList = 3;
constexpr std::size_t kMinEntries = 4;
// Page numbers share a right edge within this.
constexpr float kSharedEdgeReach = 8.0f;
// A header row above a dense run reaches over the page column within this.
constexpr float kHeaderReach = 2.0f;
// A trailing leader is taken off when it has at least this many dots.
constexpr std::size_t kMinTrailingLeaderDots = 3;
constexpr std::size_t kEllipsisDots = 3;

constexpr char32_t kEllipsisChar = 0x2026;

std::string bracketed(const std::vector<std::uint32_t>& values) {
  std::string out = "[";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    out += std::to_string(values[i]);
  }
  return out + "]";
}

// The line's last item on the baseline (rise exactly 0; NaN is not 0).
std::optional<std::size_t> page_item_position(const std::vector<IndexedItem>& line) {
  for (std::size_t i = line.size(); i-- > 0;)
    if (line[i].second->rise == 0.0f) return i;
  return std::nullopt;
}

// A first word such as "1.2", "(a)" has letters; "4.1:" has none, and is
// taken off the label so that the letters of the title decide.
bool is_section_number_word(std::string_view word) {
  if (word.size() > kMaxNumberPrefixBytes) return false;
  bool digit = false;
  std::size_t run = 0;
  for (char c : word) {
    if (c >= '0' && c <= '9') {
      digit = true;
      if (++run > kMaxNumberPrefixRun) return false;
    } else if (c == '(' || c == ')' || c == '.' || c == ':') {
      run = 0;
    } else {
      return false;
    }
  }
  return digit;
}

// The label without a leading section number (the number and the one white
// space after it), when it has one.
std::string_view without_number_prefix(std::string_view label) {
  for (std::size_t at = 0; at < label.size();) {
    const auto [c, len] = base::text::decode_at(label, at);
    if (base::text::is_white_space(c))
      return is_section_number_word(label.substr(0, at)) ? label.substr(at + len) : label;
    at += len;
  }
  return label;
}

bool is_leader_char(char32_t c) { return c == U' ' || c == U'.' || c == 0x00B7 || c == 0x2024 || c == kEllipsisChar; }

}  // namespace

std::string without_trailing_leader(std::string_view text) {
  std::size_t run_start = 0, dots = 0;
  bool in_run = false;
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, len] = base::text::decode_at(text, at);
    if (!is_leader_char(c)) {
      in_run = false;
    } else {
      if (!in_run) {
        in_run = true;
        run_start = at;
        dots = 0;
      }
      dots += c == kEllipsisChar ? kEllipsisDots : (c == U' ' ? 0 : 1);
    }
    at += len;
  }
  // The joined texts were trimmed, so only the end can hold white space.
  return std::string(fonts::text_utils::trim_ws(in_run && dots >= kMinTrailingLeaderDots ? text.substr(0, run_start) : text));
}

std::optional<std::uint32_t> parse_page_number(std::string_view text) {
  const std::string_view t = fonts::text_utils::trim_ws(text);
  if (t.empty()) return std::nullopt;
  if (all_ascii_digits(t)) {
    if (t.size() > kMaxPageDigits) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : t) v = v * 10 + static_cast<std::uint32_t>(c - '0');
    return v;
  }
  const RomanNumeral r = is_roman_numeral(t);
  if (!r.is_numeral) return std::nullopt;
  return r.value;
}

ContentsRowMark contents_entry_edge(const std::vector<IndexedItem>& line) {
  ContentsRowMark mark;
  const auto page_at = page_item_position(line);
  if (!page_at) return mark;
  const common::TextItem& page = *line[*page_at].second;
  std::vector<const common::TextItem*> labels;
  for (std::size_t i = 0; i < line.size(); ++i)
    if (i != *page_at && line[i].second->rise == 0.0f) labels.push_back(line[i].second);

  float reach = -std::numeric_limits<float>::infinity();
  for (const auto* it : labels) {
    const float right = it->x + it->width;
    if (!std::isnan(right)) reach = std::fmax(reach, right);
  }
  if (!labels.empty()) reach -= kLabelOverlap;
  if (reach > page.x) return mark;

  if (!labels.empty()) {
    std::vector<float> sizes;
    for (const auto* it : labels) sizes.push_back(it->font_size);
    common::sort_f32_asc(sizes);
    if (sizes[sizes.size() / 2] * kPageSizeShare > page.font_size) return mark;
  }
  if (!parse_page_number(page.text)) return mark;
  mark.page_right = page.x + page.width;

  std::string label;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i) label += ' ';
    label += fonts::text_utils::trim_ws(labels[i]->text);
  }
  if (label.empty()) return mark;
  const std::string_view rest = without_number_prefix(label);
  if (rest.empty()) return mark;
  std::size_t letters = 0, digits = 0;
  for (char32_t c : fonts::text::decode_utf8(rest)) {
    letters += fonts::text::is_letter(c) ? 1 : 0;
    digits += is_ascii_digit(c) ? 1 : 0;
  }
  mark.is_entry = letters > digits;

  std::vector<std::size_t> gaps;
  for (std::size_t i = 0; i + 1 < labels.size(); ++i)
    if (labels[i + 1]->x - (labels[i]->x + labels[i]->width) > kWideLabelGap) gaps.push_back(i);
  if (gaps.empty()) return mark;
  if (gaps.size() == 1 && gaps[0] == 0) {
    mark.is_entry = mark.is_entry && fonts::text::char_count(fonts::text_utils::trim_ws(labels[0]->text)) < kMaxNumberItemChars;
  } else {
    mark.is_entry = false;
  }
  return mark;
}

std::vector<float> entry_page_rights(const std::vector<ContentsRowMark>& marks) {
  std::vector<float> out;
  for (const auto& m : marks)
    if (m.is_entry) out.push_back(m.page_right);
  return out;
}

std::vector<std::uint32_t> entry_page_numbers(const std::vector<std::vector<IndexedItem>>& lines,
                                              const std::vector<ContentsRowMark>& marks) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < lines.size() && i < marks.size(); ++i)
    if (marks[i].is_entry)
      if (const auto v = last_unshifted_item_text_check(lines[i])) out.push_back(*v);
  return out;
}

std::optional<std::uint32_t> row_pattern_check(const std::vector<IndexedItem>& line) {
  std::string joined;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i) joined += ' ';
    joined += fonts::text_utils::trim_ws(line[i].second->text);
  }
  const std::vector<std::string> words = fonts::text_utils::words(joined);
  if (words.size() < 3) return std::nullopt;
  for (std::size_t i = 1; i + 1 < words.size(); ++i) {
    const std::string& w = words[i];
    if (!all_ascii_digits(w)) continue;
    const auto value = parse_page_number(w);
    if (!value) continue;
    const auto next = fonts::text::decode_utf8(words[i + 1]);
    if (!next.empty() && fonts::text::is_uppercase(next.front())) return value;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> last_unshifted_item_text_check(const std::vector<IndexedItem>& line) {
  const auto at = page_item_position(line);
  if (!at) return std::nullopt;
  return parse_page_number(line[*at].second->text);
}

bool is_dot_leader_text(std::string_view text) {
  std::size_t dots = 0;
  for (char32_t c : fonts::text::decode_utf8(text)) {
    if (!is_leader_char(c) && !base::text::is_white_space(c)) return false;
    dots += c == kEllipsisChar ? kEllipsisDots : (c == U'.' || c == 0x00B7 || c == 0x2024 ? 1 : 0);
  }
  return dots >= kMinTrailingLeaderDots;
}

std::optional<common::DetectedTable> read_contents_list(const std::vector<IndexedItem>& region) {
  auto& log = tables::log::detect_heuristic();
  const std::vector<float> rows = grid::row_positions(region);
  if (rows.size() <= kMaxRowsWithoutList) return std::nullopt;

  std::vector<std::vector<IndexedItem>> lines(rows.size());
  std::vector<bool> led(rows.size(), false);  // the line holds a dot leader
  const std::vector<bool> leader = leader_items(region);
  const grid::RowLookup row_of(rows);
  for (std::size_t k = 0; k < region.size(); ++k) {
    const auto& entry = region[k];
    const grid::NearestPosition row = row_of.nearest(extractor::line_key(*entry.second));
    if (!row.found) continue;
    lines[row.index].push_back(entry);
    const std::string_view t = fonts::text_utils::trim_ws(entry.second->text);
    if (leader[k] || without_trailing_leader(t).size() < t.size()) led[row.index] = true;
  }
  for (auto& line : lines)
    common::stable_sort(line, [](const IndexedItem& a, const IndexedItem& b) {
      return common::total_less(a.second->x, b.second->x);
    });

  std::vector<ContentsRowMark> marks;
  marks.reserve(lines.size());
  for (const auto& line : lines) marks.push_back(contents_entry_edge(line));

  std::size_t entries = 0, year_starts = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!marks[i].is_entry) continue;
    ++entries;
    if (lines[i].empty()) continue;
    const std::string_view t = fonts::text_utils::trim_ws(lines[i].front().second->text);
    std::size_t run = 0;
    while (run < t.size() && t[run] >= '0' && t[run] <= '9') ++run;
    if (run == 4 && (t[0] == '1' || t[0] == '2')) ++year_starts;
  }

  std::vector<std::uint32_t> second;
  for (const auto& line : lines)
    if (const auto v = row_pattern_check(line)) second.push_back(*v);
  if (second.size() > 2) {
    bool consecutive = true, rising = true;
    for (std::size_t i = 1; i < second.size(); ++i) {
      consecutive = consecutive && second[i] == second[i - 1] + 1;
      rising = rising && second[i] >= second[i - 1];
    }
    if (!consecutive && rising) {
      log.debug("  contents list rejected: {} rows hold a second column's entry", second.size());
      return std::nullopt;
    }
  }

  if (entries < 2 * year_starts) {
    log.debug("  contents list rejected: {} of {} entries start with a year", year_starts, entries);
    return std::nullopt;
  }

  std::size_t first_entry = lines.size(), last_entry = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!marks[i].is_entry) continue;
    first_entry = std::min(first_entry, i);
    last_entry = i;
  }
  if (first_entry == lines.size()) return std::nullopt;
  const std::size_t span = last_entry - first_entry + 1;
  if (entries < kMinEntries || 5 * entries < 2 * span) {
    log.debug("  contents list rejected: {} numbered rows of {}", entries, span);
    return std::nullopt;
  }

  const std::vector<std::uint32_t> pages = entry_page_numbers(lines, marks);
  if (pages.empty()) return std::nullopt;
  std::vector<std::uint32_t> distinct = pages;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // Rising numbers alone make no contents list: the page values run through
  // a document, or dot leaders lead to numbers that never go back (a short
  // contents names a page or two).
  bool led_entry = false;
  for (std::size_t i = 0; i < lines.size(); ++i) led_entry = led_entry || (marks[i].is_entry && led[i]);
  const bool never_back = std::is_sorted(pages.begin(), pages.end());
  const bool runs_through = pages.back() > pages.front() && distinct.size() >= 3;
  const bool leader_evidence = led_entry && never_back;
  if (!runs_through && !leader_evidence) {
    log.debug("  contents list rejected: page values {} do not run through a document", bracketed(distinct));
    return std::nullopt;
  }

  std::vector<float> edges = entry_page_rights(marks);
  common::sort_f32_asc(edges);
  const float median_edge = edges[edges.size() / 2];
  std::size_t within = 0;
  for (float e : edges) within += std::fabs(e - median_edge) <= kSharedEdgeReach ? 1 : 0;
  if (5 * within < 4 * entries) {
    log.debug("  contents list rejected: {} of {} page numbers on the shared edge", within, entries);
    return std::nullopt;
  }

  const bool unbroken = distinct.size() == pages.size() && distinct.back() - distinct.front() + 1 == pages.size();
  if (unbroken && first_entry > 0) {
    float left = std::numeric_limits<float>::infinity();
    for (std::size_t i = first_entry; i <= last_entry; ++i) {
      if (!marks[i].is_entry) continue;
      const float x = lines[i][*page_item_position(lines[i])].second->x;
      if (!std::isnan(x)) left = std::fmin(left, x);
    }
    for (const auto& [index, item] : lines[first_entry - 1]) {
      (void)index;
      if (item->rise == 0.0f && item->x <= median_edge + kHeaderReach && item->x + item->width >= left - kHeaderReach) {
        log.debug("  contents list rejected: dense run {} under a header row", bracketed(pages));
        return std::nullopt;
      }
    }
  }

  CellGrid cells;
  std::vector<float> page_xs, table_rows;
  std::vector<std::size_t> indices;
  float label_start = std::numeric_limits<float>::infinity();
  for (std::size_t i = first_entry; i <= last_entry; ++i) {
    const auto& line = lines[i];
    const std::optional<std::size_t> page_at = marks[i].is_entry ? page_item_position(line) : std::nullopt;
    std::string page_cell, entry;
    bool first_label = true;
    for (std::size_t k = 0; k < line.size(); ++k) {
      const common::TextItem& item = *line[k].second;
      indices.push_back(line[k].first);
      if (page_at && k == *page_at) {
        page_cell = fonts::text_utils::trim_ws(item.text);
        page_xs.push_back(item.x);
        continue;
      }
      if (first_label) {
        if (!std::isnan(item.x)) label_start = std::fmin(label_start, item.x);
        first_label = false;
      }
      const std::string_view t = fonts::text_utils::trim_ws(item.text);
      if (t.empty() || !has_non_leader_char(t)) continue;
      if (!entry.empty()) entry += ' ';
      entry += t;
    }
    cells.push_back({without_trailing_leader(entry), std::move(page_cell)});
    table_rows.push_back(rows[i]);
  }
  common::sort_f32_asc(page_xs);
  std::vector<float> columns{label_start, page_xs[page_xs.size() / 2]};

  const std::size_t table_lines = cells.size();
  common::DetectedTable table = new_detected_table(std::move(columns), std::move(table_rows), std::move(cells), std::move(indices));
  // The leaders, taken off the entry texts, are the evidence the cells no
  // longer show.
  if (leader_evidence) table.is_contents_table = true;
  if (!table.is_contents_table) {
    log.debug("  contents list rejected: {} rows do not classify as a contents table", table_lines);
    return std::nullopt;
  }
  log.debug("contents list detected: {} rows, {} numbered", table_lines, entries);
  return table;
}

}  // namespace folioscan::tables::detect_heuristic
