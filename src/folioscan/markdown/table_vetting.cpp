// The table-hypothesis vetoes.
#include "folioscan/markdown/table_vetting.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "base/text/ascii.h"
#include "base/text/unicode_space.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/markdown_log.h"
#include "folioscan/markdown/page_orderings.h"

namespace folioscan::markdown {
namespace {

using base::text::split_white_space;
using base::text::trim_white_space;

// Tables of this many columns only are looked at, and of at least 3 rows.
constexpr std::size_t kMinColumns = 2, kMaxColumns = 6, kMinRows = 3;
// A header cell has at most 4 words and 28 characters.
constexpr std::size_t kHeaderWords = 4, kHeaderChars = 28;
// A long prose cell: 28 visible characters, 5 words, 60% letters.
constexpr std::size_t kProseChars = 28, kProseWords = 5;
// A section number has at most 4 pieces of 1-3 digits; its title 3 words.
constexpr std::size_t kMaxSectionPieces = 4, kMaxPieceDigits = 3, kMinTitleWords = 3;
constexpr float kRunningShare = 0.8f;
// The line under a grid's last row lies this many row pitches below it, in
// a font size within this share of the grid's.
constexpr float kNextLineMin = 0.5f, kNextLineMax = 1.5f, kSameSizeShare = 0.1f;
// Items of one row lie on baselines this close; words of one line lie at
// most this share of their font size apart.
constexpr float kSameBaseline = 2.0f;
constexpr float kWordSpaceShare = 0.6f;
// A lower-case cell counts as a piece of prose from this many letters.
constexpr std::size_t kMinPieceLetters = 2;
// A page number or a note mark has at most this many digits.
constexpr std::size_t kMaxNumberRowDigits = 3;

struct TextStats {
  std::size_t visible = 0, letters = 0, chars = 0;
};

TextStats stats_of(std::string_view t) {
  TextStats s;
  for (std::size_t i = 0; i < t.size();) {
    auto [c, len] = base::text::decode_at(t, i);
    i += len;
    ++s.chars;
    if (!base::text::is_white_space(c)) ++s.visible;
    if (fonts::text::is_letter(c)) ++s.letters;
  }
  return s;
}

// The first letter, skipping non-letters; none without one.
std::optional<char32_t> first_letter(std::string_view t) {
  for (std::size_t i = 0; i < t.size();) {
    auto [c, len] = base::text::decode_at(t, i);
    i += len;
    if (fonts::text::is_letter(c)) return c;
  }
  return std::nullopt;
}

bool starts_lower(std::string_view t) {
  const auto c = first_letter(t);
  return c && fonts::text::is_lowercase(*c);
}

// Ends without sentence punctuation once closing quotes and brackets are
// taken off, so the next cell down may continue it.
bool is_open(std::string_view t) {
  static constexpr std::string_view kClosers[] = {"\"", "'", "\u201D", ")", "]"};
  bool stripped = true;
  while (stripped && !t.empty()) {
    stripped = false;
    for (auto c : kClosers)
      if (t.size() >= c.size() && t.substr(t.size() - c.size()) == c) {
        t.remove_suffix(c.size());
        stripped = true;
        break;
      }
  }
  if (t.empty()) return false;
  const char last = t.back();
  return last != '!' && last != '.' && last != ':' && last != ';' && last != '?';
}

// Text before the first white space, and what follows it, trimmed.
std::pair<std::string_view, std::string_view> head_and_rest(std::string_view t) {
  for (std::size_t i = 0; i < t.size();) {
    auto [c, len] = base::text::decode_at(t, i);
    if (base::text::is_white_space(c)) return {t.substr(0, i), trim_white_space(t.substr(i + len))};
    i += len;
  }
  return {t, {}};
}

const std::string kEmpty;

bool is_ascii_lower(char c) { return c >= 'a' && c <= 'z'; }

// A full stop after a lower-case letter at the text's end, or inside it
// before a space and a capital ("shuffle. Reported"): a sentence ends here.
bool ends_a_sentence(std::string_view t) {
  if (t.size() >= 2 && t.back() == '.' && is_ascii_lower(t[t.size() - 2])) return true;
  for (std::size_t i = 1; i + 2 < t.size(); ++i)
    if (t[i] == '.' && is_ascii_lower(t[i - 1]) && t[i + 1] == ' ' && t[i + 2] >= 'A' && t[i + 2] <= 'Z') return true;
  return false;
}

// A row whose one filled cell is a short bare number: a page number or a
// note's mark that the grid took along, which says nothing of its cells.
bool is_lone_number_row(const std::vector<std::string>& row) {
  std::string_view only;
  for (const auto& cell : row) {
    const std::string_view t = trim_white_space(cell);
    if (t.empty()) continue;
    if (!only.empty()) return false;
    only = t;
  }
  return !only.empty() && only.size() <= kMaxNumberRowDigits &&
         std::all_of(only.begin(), only.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "Table 3:" or "Figure 2." and what follows: a caption's number with its
// stop, which a table's stub label ("Table", then a figure) lacks.
bool starts_numbered_caption(std::string_view t) {
  for (std::string_view word : {"Table ", "Figure "}) {
    if (t.substr(0, word.size()) != word) continue;
    std::size_t i = word.size();
    const std::size_t digits_from = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    if (i == digits_from || i >= t.size() || (t[i] != ':' && t[i] != '.')) return false;
    return i + 1 == t.size() || t[i + 1] == ' ';
  }
  return false;
}

// The row's filled cells, left to right, joined by spaces.
std::string joined_row(const std::vector<std::string>& row) {
  std::string out;
  for (const auto& cell : row) {
    const std::string_view t = trim_white_space(cell);
    if (t.empty()) continue;
    if (!out.empty()) out += ' ';
    out += t;
  }
  return out;
}

const std::string& cell_at(const tables::CellGrid& cells, std::size_t r, std::size_t c) {
  return c < cells[r].size() ? cells[r][c] : kEmpty;
}

// Where the table's items lie: which of `items` they are, their box and
// their sizes.
struct TableFootprint {
  std::vector<char> in_table;
  float left = INFINITY, right = -INFINITY, bottom = INFINITY, top = -INFINITY;
  std::vector<float> sizes;
  // The middle size (the upper one of two); `sizes` not empty.
  float median_size() {
    std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
    return sizes[sizes.size() / 2];
  }
};

TableFootprint footprint_of(const std::vector<common::TextItem>& items, const common::DetectedTable& table) {
  TableFootprint f;
  f.in_table.assign(items.size(), 0);
  for (std::size_t i : table.item_indices) {
    if (i >= items.size()) continue;
    const auto& it = items[i];
    f.in_table[i] = 1;
    f.left = std::fmin(f.left, it.x), f.right = std::fmax(f.right, it.x + std::fmax(it.width, 0.0f));
    f.bottom = std::fmin(f.bottom, it.y), f.top = std::fmax(f.top, it.y);
    f.sizes.push_back(it.font_size);
  }
  return f;
}

}  // namespace

std::size_t RunningEdgeKeyHash::operator()(const RunningEdgeKey& k) const {
  std::size_t h = std::hash<std::string>{}(k.text);
  h ^= std::hash<std::int64_t>{}((static_cast<std::int64_t>(k.x2) << 32) ^ static_cast<std::uint32_t>(k.y2)) +
       0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

std::int32_t round_to_i32(float v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(static_cast<double>(v));
  if (r >= 2147483647.0) return 2147483647;
  if (r <= -2147483648.0) return -2147483647 - 1;
  return static_cast<std::int32_t>(r);
}

RunningEdgeKey running_edge_key(const common::TextItem& item) {
  return {std::string(trim_white_space(item.text)), round_to_i32(2.0f * item.x), round_to_i32(2.0f * item.y)};
}

bool is_prose_cell_table(const common::DetectedTable& table) {
  std::size_t nonempty = 0, prose = 0;
  for (const auto& row : table.cells)
    for (const auto& cell : row) {
      const auto words = split_white_space(cell).size();
      nonempty += words > 0;
      prose += words >= kProseCellWords;
    }
  return prose > 0 && 2 * prose > nonempty;
}

bool is_wrapped_prose_table(const common::DetectedTable& table) {
  std::size_t non_empty = 0, figures = 0, lower = 0, sentences = 0;
  bool sentence_end = false;
  for (const auto& row : table.cells) {
    if (is_lone_number_row(row)) continue;
    for (const auto& cell : row) {
      const std::string_view t = trim_white_space(cell);
      if (t.empty()) continue;
      ++non_empty;
      const bool ends_sentence = ends_a_sentence(t);
      sentence_end = sentence_end || ends_sentence;
      // A sentence of words may end in a year ("... in 2020.").
      const bool year_end = t.size() >= 2 && t.back() == '.' && t[t.size() - 2] >= '0' && t[t.size() - 2] <= '9';
      if ((year_end || ends_sentence) && split_white_space(t).size() >= kMinSentenceWords) ++sentences;
      const auto digits = static_cast<std::size_t>(std::count_if(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }));
      const TextStats s = stats_of(t);
      // A number under a full stop ends a sentence ("... in 2014.") where
      // a wrapped line breaks before it; a table's figures stand bare.
      if (digits > 0 && digits >= s.letters && !year_end) ++figures;
      // A mark ("x") is no piece of a sentence.
      if (starts_lower(t) && s.letters >= kMinPieceLetters) ++lower;
    }
  }
  // Without a single figure, a few sentence pieces, one of them ending a
  // sentence, are enough: a justified line's wide word spaces make columns
  // of a note or a caption, and notes set in two columns side by side make
  // rows of pieces of both.
  const bool word_pieces = figures == 0 && sentence_end;
  const std::size_t need = word_pieces ? kMinWordOnlyProseCells : kMinWrappedProseCells;
  if (non_empty >= need && 4 * figures < non_empty && 2 * lower >= non_empty) return true;
  // A caption's lines without a figure under them: a justified caption in a
  // narrow column parted at its wide spaces.
  if (figures == 0 && !table.cells.empty() && starts_numbered_caption(joined_row(table.cells.front()))) return true;
  // Most cells sentences: a justified paragraph whose lines the wider
  // spaces after full stops parted at the same places.
  return sentences >= kMinSentenceCells && 2 * sentences > non_empty;
}

namespace {

// A headword or subentry of an index runs to at most this many words.
constexpr std::size_t kMaxIndexHeadWords = 5;
// Share of an index's entries that carry their pages.
constexpr float kMinIndexPagedShare = 0.5f;

// A page reference: digits, or a range of them ("34-36", "34–36"), maybe
// followed by "f." or "ff.".
bool is_page_reference(std::string_view t) {
  std::size_t i = 0, digits = 0;
  while (i < t.size() && base::text::is_ascii_digit(t[i])) ++i, ++digits;
  if (digits == 0) return false;
  std::string_view rest = t.substr(i);
  for (std::string_view dash : {"-", "\u2013"}) {
    if (rest.substr(0, dash.size()) == dash) {
      std::size_t j = dash.size(), more = 0;
      while (j < rest.size() && base::text::is_ascii_digit(rest[j])) ++j, ++more;
      if (more == 0) return false;
      rest = rest.substr(j);
      break;
    }
  }
  return rest.empty() || rest == "f." || rest == "ff.";
}

// What a cell of an index reads as.
enum class IndexCell { kOther, kHeadword, kPaged };

bool is_index_head(std::string_view head) {
  const auto words = split_white_space(head);
  if (words.empty() || words.size() > kMaxIndexHeadWords) return false;
  const TextStats s = stats_of(head);
  return s.letters > 0 && std::none_of(head.begin(), head.end(), base::text::is_ascii_digit);
}

IndexCell index_cell(std::string_view t) {
  const std::size_t comma = t.find(", ");
  if (comma == std::string_view::npos) return is_index_head(t) ? IndexCell::kHeadword : IndexCell::kOther;
  if (!is_index_head(t.substr(0, comma))) return IndexCell::kOther;
  // Every piece after the first comma is a page reference.
  std::string_view pages = t.substr(comma + 2);
  while (!pages.empty()) {
    const std::size_t next = pages.find(", ");
    if (!is_page_reference(trim_white_space(pages.substr(0, next)))) return IndexCell::kOther;
    pages = next == std::string_view::npos ? std::string_view{} : pages.substr(next + 2);
  }
  return IndexCell::kPaged;
}

}  // namespace

bool is_index_columns_table(const common::DetectedTable& table) {
  if (table.is_contents_table || table.cells.empty() || table.cells.front().size() < 2) return false;
  std::size_t cells = 0, paged = 0;
  for (const auto& row : table.cells)
    for (const auto& cell : row) {
      const std::string_view t = trim_white_space(cell);
      if (t.empty()) continue;
      const IndexCell kind = index_cell(t);
      if (kind == IndexCell::kOther) return false;
      ++cells;
      paged += kind == IndexCell::kPaged;
    }
  return cells >= kMinIndexCells && static_cast<float>(paged) >= kMinIndexPagedShare * static_cast<float>(cells);
}

bool runs_on_into_prose(const std::vector<common::TextItem>& items, const common::DetectedTable& table) {
  if (table.rows.size() < 2 || table.is_contents_table) return false;
  auto f = footprint_of(items, table);
  if (f.sizes.empty()) return false;
  const auto& in_table = f.in_table;
  const float left = f.left, right = f.right, bottom = f.bottom;
  std::vector<float> baselines;
  for (std::size_t i : table.item_indices)
    if (i < items.size()) baselines.push_back(items[i].y);
  // Only lines parted into cells: some row holds two items side by side.
  std::sort(baselines.begin(), baselines.end());
  bool parted = false;
  for (std::size_t k = 1; k < baselines.size() && !parted; ++k)
    parted = baselines[k] - baselines[k - 1] <= kSameBaseline;
  if (!parted) return false;
  const float size = f.median_size();
  const float pitch = std::fabs(table.rows.front() - table.rows.back()) / static_cast<float>(table.rows.size() - 1);
  if (!(pitch > 0) || !(size > 0)) return false;
  // The first item of the line right under the last row, within the grid's
  // width and in its type.
  const common::TextItem* next = nullptr;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const auto& it = items[k];
    if (in_table[k] || trim_white_space(it.text).empty()) continue;
    const float drop = bottom - it.y;
    if (drop < kNextLineMin * pitch || drop > kNextLineMax * pitch) continue;
    if (it.x + it.width < left || it.x > right || std::fabs(it.font_size - size) > kSameSizeShare * size) continue;
    if (!next || it.x < next->x) next = &it;
  }
  return next && std::fabs(next->x - left) <= size && starts_lower(trim_white_space(next->text));
}

bool cuts_a_line(const std::vector<common::TextItem>& items, const common::DetectedTable& table) {
  if (table.is_contents_table) return false;
  std::vector<char> in_table(items.size(), 0);
  for (std::size_t i : table.item_indices)
    if (i < items.size()) in_table[i] = 1;
  // Untaken words by baseline, so that each of the grid's items looks only
  // at those of its own line.
  std::vector<std::size_t> untaken;
  for (std::size_t k = 0; k < items.size(); ++k)
    if (!in_table[k] && !trim_white_space(items[k].text).empty() && items[k].y == items[k].y) untaken.push_back(k);
  std::sort(untaken.begin(), untaken.end(), [&](std::size_t a, std::size_t b) { return items[a].y < items[b].y; });
  for (std::size_t i : table.item_indices) {
    if (i >= items.size()) continue;
    const auto& cell = items[i];
    const float reach = kWordSpaceShare * cell.font_size, cell_end = cell.x + std::fmax(cell.width, 0.0f);
    auto k = std::lower_bound(untaken.begin(), untaken.end(), cell.y - kSameBaseline,
                              [&](std::size_t a, float y) { return items[a].y < y; });
    for (; k != untaken.end() && items[*k].y <= cell.y + kSameBaseline; ++k) {
      const auto& it = items[*k];
      const float end = it.x + std::fmax(it.width, 0.0f);
      // The sentence goes on across the grid's edge: the word after the
      // grid's word, or the grid's word after the one before it, is in
      // lower case.
      if (it.x >= cell_end && it.x - cell_end <= reach && starts_lower(trim_white_space(it.text))) return true;
      if (end <= cell.x && cell.x - end <= reach && starts_lower(trim_white_space(cell.text))) return true;
    }
  }
  return false;
}

bool is_titled_contents_list(const std::vector<common::TextItem>& items, const common::DetectedTable& table) {
  static constexpr std::string_view kTitles[] = {"contents",         "table of contents", "sommaire",
                                                 "table des matières", "inhalt",           "inhaltsverzeichnis",
                                                 "indice",           "índice",            "contenido",
                                                 "contenidos",       "sommario",          "inhoud",
                                                 "inhoudsopgave"};
  if (table.cells.size() < 2 || table.rows.empty()) return false;
  std::uint32_t last_page = 0;
  for (const auto& row : table.cells) {
    if (row.size() != 2) return false;
    const std::string_view title = trim_white_space(row[0]), page = trim_white_space(row[1]);
    if (!first_letter(title) || page.empty() || page.size() > 4 ||
        !std::all_of(page.begin(), page.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    std::uint32_t value = 0;
    std::from_chars(page.data(), page.data() + page.size(), value);
    if (value < last_page) return false;
    last_page = value;
  }
  auto f = footprint_of(items, table);
  if (f.sizes.empty()) return false;
  const auto& in_table = f.in_table;
  const float left = f.left, right = f.right, top = f.top;
  const float reach = kContentsTitleReach * f.median_size();
  // The nearest line above the grid over its width, its words left to right.
  std::vector<const common::TextItem*> line;
  float line_y = INFINITY;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const auto& it = items[k];
    if (in_table[k] || trim_white_space(it.text).empty() || !(it.y > top + kSameBaseline) || it.y - top > reach) continue;
    if (it.x + std::fmax(it.width, 0.0f) < left || it.x > right) continue;
    if (it.y < line_y - kSameBaseline) {
      line.clear();
      line_y = it.y;
    }
    if (std::fabs(it.y - line_y) <= kSameBaseline) line.push_back(&it);
  }
  if (line.empty()) return false;
  std::sort(line.begin(), line.end(), [](const common::TextItem* a, const common::TextItem* b) { return a->x < b->x; });
  std::string text;
  for (const auto* it : line) {
    if (!text.empty()) text += ' ';
    text += trim_white_space(it->text);
  }
  text = base::text::ascii_lower(text);
  return std::find(std::begin(kTitles), std::end(kTitles), std::string_view(text)) != std::end(kTitles);
}

bool is_numbered_marker(std::string_view t) {
  if (t.size() < 2 || t.size() > 4) return false;
  if (t.back() != '.' && t.back() != ')') return false;
  return std::all_of(t.begin(), t.end() - 1, [](char c) { return c >= '0' && c <= '9'; });
}

bool is_numbered_section_heading(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  auto [head, rest] = head_and_rest(t);
  if (head.size() == t.size()) return false;
  std::size_t pieces = 0;
  for (;;) {
    const std::size_t dot = head.find('.');
    const std::string_view piece = head.substr(0, dot);
    if (piece.empty() || piece.size() > kMaxPieceDigits ||
        !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    if (++pieces > kMaxSectionPieces) return false;
    if (dot == std::string_view::npos) break;
    head.remove_prefix(dot + 1);
  }
  if (split_white_space(rest).size() < kMinTitleWords) return false;
  const auto c = first_letter(rest);
  return c && fonts::text::is_uppercase(*c);
}

bool is_single_word_cell(std::string_view text) {
  const std::string_view t = trim_white_space(text);
  if (t.empty() || split_white_space(t).size() != 1) return false;
  const TextStats s = stats_of(t);
  return 2 * s.letters >= s.chars;
}

bool is_parallel_prose_table(const common::DetectedTable& table) {
  if (table.is_contents_table) return false;
  const std::size_t C = table.columns.size(), R = table.rows.size();
  if (C < kMinColumns || C > kMaxColumns || R < kMinRows) return false;
  const auto& cells = table.cells;
  const std::size_t N = cells.size();

  bool section_heading = false;
  for (const auto& row : cells)
    for (const auto& cell : row)
      if (!section_heading && is_numbered_section_heading(cell)) section_heading = true;

  bool header_like = false;
  for (const auto& row : cells) {
    std::vector<std::string_view> texts;
    for (const auto& cell : row)
      if (auto t = trim_white_space(cell); !t.empty()) texts.push_back(t);
    if (texts.empty()) continue;
    header_like = texts.size() >= 2 && std::all_of(texts.begin(), texts.end(), [](std::string_view t) {
                    return split_white_space(t).size() <= kHeaderWords && fonts::text::char_count(t) <= kHeaderChars;
                  });
    break;
  }

  std::size_t non_empty = 0, long_prose = 0, parallel_rows = 0, rows_with_content = 0, single_word_cells = 0;
  for (const auto& row : cells) {
    std::size_t row_long = 0;
    bool content = false;
    for (const auto& cell : row) {
      const std::string_view t = trim_white_space(cell);
      if (t.empty()) continue;
      ++non_empty;
      content = true;
      const TextStats s = stats_of(t);
      if (s.visible >= kProseChars && split_white_space(t).size() >= kProseWords && 5 * s.letters >= 3 * s.visible) {
        ++long_prose;
        ++row_long;
      }
      if (is_single_word_cell(t)) ++single_word_cells;
    }
    if (row_long >= 2) ++parallel_rows;
    if (content) ++rows_with_content;
  }

  std::size_t fragments = 0, fragment_columns = 0;
  for (std::size_t c = 0; c < C; ++c) {
    std::optional<std::string_view> prev;
    bool flagged = false;
    for (std::size_t r = 0; r < N; ++r) {
      const std::string_view t = trim_white_space(cell_at(cells, r, c));
      if (t.empty()) continue;
      if (prev && is_open(*prev) && starts_lower(t)) {
        ++fragments;
        flagged = true;
      }
      prev = t;
    }
    if (flagged) ++fragment_columns;
  }

  const bool header = header_like && fragments <= N;
  std::unordered_set<std::string> distinct;
  collect_lowercase_cell_texts(cells, distinct);
  const std::size_t distinct_texts = distinct.size();
  const bool full = non_empty >= N * C;

  const bool rule_a = !header && C >= 4 && non_empty >= 8 &&
                      (!full || (4 * distinct_texts >= 3 * non_empty && fragments > 2 * N)) &&
                      4 * single_word_cells >= 3 * non_empty && fragments >= 4 && fragment_columns >= 2;
  const bool rule_b = non_empty >= 5 && !header && !full && long_prose >= 4 && 5 * long_prose >= 3 * non_empty &&
                      fragments >= 3 &&
                      ((parallel_rows >= 2 && 2 * parallel_rows >= rows_with_content) ||
                       (section_heading && parallel_rows >= 1)) &&
                      fragment_columns >= 2;

  std::size_t rows_first = 0, numbered_first = 0, numbered_whole = 0;
  std::vector<std::uint32_t> sequence;
  for (const auto& row : cells) {
    if (row.empty()) continue;
    const std::string_view t = trim_white_space(row.front());
    if (t.empty()) continue;
    ++rows_first;
    auto [head, rest] = head_and_rest(t);
    if (is_numbered_marker(t)) ++numbered_whole;
    if (is_numbered_marker(t) || is_numbered_marker(head)) ++numbered_first;
    if (is_numbered_marker(head) && split_white_space(rest).size() >= 2) {
      std::uint32_t v = 0;
      const auto digits = head.substr(0, head.size() - 1);
      auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
      if (res.ec == std::errc{} && res.ptr == digits.data() + digits.size()) sequence.push_back(v);
    }
  }
  const bool mostly_numbered = rows_first >= 4 && 10 * numbered_first >= 7 * rows_first;
  const bool plain = header && !mostly_numbered;
  const bool rule_l = C == 2 && !plain && N >= 4 && rows_first >= 4 && 10 * numbered_whole >= 7 * rows_first;
  const bool rule_c = !header && !full && N <= 4 && long_prose >= 4 && fragments >= 2 && fragment_columns >= 2;
  const bool rule_d = !header && !full && long_prose >= 4 && 10 * long_prose >= non_empty &&
                      fragments > std::max<std::size_t>(7, N) && fragment_columns >= 3;
  const bool rule_s = C == 2 && !plain && N >= 4 && rows_first >= 4 && 10 * sequence.size() >= 7 * rows_first &&
                      std::is_sorted(sequence.begin(), sequence.end());
  const bool reject = rule_a || rule_b || rule_l || rule_s || rule_c || rule_d;
  markdown::log::markdown().debug(
      "chart table hypothesis: {}x{}, non_empty={}, long_prose={}, parallel_rows={}/{}, section_heading={}, "
      "continuation_fragments={}, continuation_columns={}, reject={}",
      R, C, non_empty, long_prose, parallel_rows, rows_with_content, section_heading, fragments, fragment_columns,
      reject);
  return reject;
}

bool is_running_header_table(const std::vector<common::TextItem>& items, const common::DetectedTable& table,
                             const RunningEdgeKeys& keys) {
  if (keys.empty() || table.item_indices.empty()) return false;
  std::size_t counted = 0, found = 0;
  for (std::size_t i : table.item_indices) {
    if (i >= items.size()) continue;
    if (trim_white_space(items[i].text).empty()) continue;
    ++counted;
    if (keys.count(running_edge_key(items[i]))) ++found;
  }
  if (counted == 0) return false;
  return static_cast<float>(found) >= kRunningShare * static_cast<float>(counted);
}

}  // namespace folioscan::markdown
