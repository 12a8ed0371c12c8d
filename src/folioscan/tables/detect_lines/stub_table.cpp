// Statistical tables between horizontal rules: a stub column of row labels,
// often run out with dot leaders, and columns of figures under one or two
// header levels. The figures' right edges give the columns; each baseline of
// the stub is a row; a header cell over a group of columns stands in the
// column under its centre; leaders stay in the stub cell.
#include <algorithm>
#include <cmath>
#include <string>

#include "folioscan/fonts/text_utils.h"
#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/detect_lines/detect_lines_internal.h"

namespace folioscan::tables::detect_lines {
namespace {

constexpr std::size_t kMinBodyRows = 3;
// Two header levels, one of them wrapped: more lines above the header rule
// are text outside the table.
constexpr std::size_t kMaxHeaderRows = 3;
constexpr std::size_t kMinFigureColumns = 2;
// Right edges of figures in one column lie within this of each other.
constexpr float kRightAlign = 4.0f;
// Words of one header phrase lie closer than this share of their size.
constexpr float kWordGap = 0.5f;
// Header lines closer than this share of their size are lines of one row
// (labels centred beside wrapped ones); words of one phrase share a
// baseline within this.
constexpr float kOffsetHeaderDrop = 0.9f;
constexpr float kSameHeaderLine = 0.5f;
// Words further apart than this share of their size stand in columns of
// their own (a word space is about a third of it).
constexpr float kTextColumnGap = 0.7f;
// Most of the body's non-stub cells are figures.
constexpr float kMinFigureShare = 0.6f;
// A word processor sets a text column a cell padding right of figures
// flush right: a string of its own this share of the size or more past
// the figure's end.
constexpr float kPaddingGap = 0.15f;

bool is_figure(std::string_view t) {
  bool digit = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') digit = true;
    else if (c != '.' && c != ',' && c != '-' && c != '%' && c != '/' && c != '(' && c != ')' && c != '+') return false;
  }
  return digit;
}

bool is_leader(std::string_view t) {
  bool dot = false;
  for (char c : t) {
    if (c == '.') dot = true;
    else if (c != ' ') return false;
  }
  return dot;
}

// A piece of a text item: the whole item, or one figure of a run of figures
// that the extraction kept together, placed by its share of the characters.
struct Piece {
  std::size_t index = 0;
  const common::TextItem* item = nullptr;
  std::string text;
  float x = 0, right = 0;
};

// Words open with a letter (any non-ASCII character counted as one).
bool starts_with_letter(std::string_view t) {
  const auto c = static_cast<unsigned char>(t.empty() ? ' ' : t.front());
  return c >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A figure of a figure column; a raised or lowered one is a note mark or an
// exponent of the text before it, and lines up with nothing.
bool is_column_figure(const Piece& p) { return p.item->rise == 0 && is_figure(p.text); }

// Where a body figure's cell ends: a note mark raised right after it ("754.6"
// and "c") is set flush right with it, so the mark's end lines up with the
// column's other figures.
float aligned_right(const std::vector<Piece>& row, std::size_t k) {
  const Piece& p = row[k];
  if (k + 1 >= row.size()) return p.right;
  const Piece& next = row[k + 1];
  const bool mark = next.item->rise != 0 && next.item != p.item && !is_column_figure(next) &&
                    next.x - p.right <= kWordGap * std::fmax(p.item->font_size, 1.0f);
  return mark ? std::fmax(p.right, next.right) : p.right;
}

// Whether piece k ends a figure's cell: the figure, or a note mark raised
// right after it.
bool ends_figure_cell(const std::vector<Piece>& row, std::size_t k) {
  return is_column_figure(row[k]) || (k > 0 && row[k].item->rise != 0 && is_column_figure(row[k - 1]));
}

void add_pieces(const ItemEntry& entry, std::vector<Piece>& out) {
  const common::TextItem& it = *entry.second;
  const std::string_view text = trimmed(it.text);
  const auto words = fonts::text_utils::words(text);
  const float width = std::fmax(it.width, 0.0f);
  const bool figures = words.size() >= 2 && std::all_of(words.begin(), words.end(), [](std::string_view w) { return is_figure(w); });
  if (!figures || text.empty()) {
    out.push_back({entry.first, &it, std::string(text), it.x, it.x + width});
    return;
  }
  const float per_byte = width / static_cast<float>(it.text.size());
  std::size_t from = 0;
  for (const auto& w : words) {
    const std::size_t at = it.text.find(w, from);
    if (at == std::string::npos) break;
    from = at + w.size();
    const float x = it.x + per_byte * static_cast<float>(at);
    out.push_back({entry.first, &it, std::string(w), x, x + per_byte * static_cast<float>(w.size())});
  }
}

struct FigureColumn {
  float left = 0, right = 0;
  std::size_t rows = 0;
};

// Trailing leader dots and spaces off a stub label.
std::string without_leaders(std::string s) {
  std::size_t end = s.size();
  while (end > 0 && (s[end - 1] == '.' || s[end - 1] == ' ')) --end;
  if (end == 0) return s;
  // Keep a label's own full stop ("Inc."): only a run of two dots or more is a leader.
  if (s.size() - end < 2) return s;
  s.resize(end);
  return s;
}

bool all_leaders(const TextRow& row) {
  return std::all_of(row.entries.begin(), row.entries.end(), [](const ItemEntry& e) { return is_leader(trimmed(e.second->text)); });
}

bool has_figure(const TextRow& row) {
  return std::any_of(row.entries.begin(), row.entries.end(), [](const ItemEntry& e) {
    const auto words = fonts::text_utils::words(trimmed(e.second->text));
    return std::any_of(words.begin(), words.end(), [](std::string_view w) { return is_figure(w); });
  });
}

// A header line whose every cell stands under a cell of the line above
// carries the ends of wrapped labels (a unit, a label's second word): it is
// that row's. A lower level of the header has a cell under a blank one, or
// the upper level's cell stands over a group of columns.
void join_wrapped_header_rows(CellGrid& cells, std::vector<float>& keys, std::size_t header_rows) {
  for (std::size_t r = header_rows; r-- > 1;) {
    const auto& lower = cells[r];
    auto& upper = cells[r - 1];
    bool under = std::any_of(lower.begin(), lower.end(), [](const std::string& c) { return !c.empty(); });
    for (std::size_t c = 0; c < lower.size() && under; ++c) under = lower[c].empty() || !upper[c].empty();
    if (!under) continue;
    for (std::size_t c = 0; c < lower.size(); ++c)
      if (!lower[c].empty()) upper[c] += ' ' + lower[c];
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(r));
    keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(r));
  }
}

}  // namespace

std::vector<TextRow> join_wrapped_stub_rows(const std::vector<TextRow>& rows, float header_rule,
                                           std::optional<float> max_drop_share) {
  std::vector<TextRow> out;
  for (const auto& row : rows) {
    if (!out.empty() && out.back().key < header_rule && row.key < header_rule && !row.entries.empty()) {
      TextRow& above = out.back();
      const float size = std::fmax(above.entries.front().second->font_size, 1.0f);
      const bool close = !max_drop_share || above.key - row.key < *max_drop_share * size;
      const bool figures_only = close && !has_figure(above) && is_figure(trimmed(row.entries.front().second->text));
      if (all_leaders(row) || figures_only) {
        above.entries.insert(above.entries.end(), row.entries.begin(), row.entries.end());
        std::stable_sort(above.entries.begin(), above.entries.end(),
                         [](const ItemEntry& a, const ItemEntry& b) { return total_less(a.second->x, b.second->x); });
        continue;
      }
    }
    out.push_back(row);
  }
  return out;
}

std::vector<TextRow> join_offset_header_lines(std::vector<TextRow> rows, float header_rule, float max_drop_share) {
  std::vector<TextRow> out;
  for (auto& row : rows) {
    if (!out.empty() && out.back().key > header_rule && row.key > header_rule && !row.entries.empty()) {
      TextRow& above = out.back();
      const float last = above.entries.back().second->y;
      const float size = std::fmax(above.entries.front().second->font_size, 1.0f);
      if (last - row.key < max_drop_share * size) {
        above.entries.insert(above.entries.end(), row.entries.begin(), row.entries.end());
        continue;
      }
    }
    out.push_back(std::move(row));
  }
  return out;
}

std::optional<common::DetectedTable> stub_rule_table(const RuleGroup& stack, const std::vector<TextRow>& lines) {
  if (stack.size() < 3 || lines.empty()) return std::nullopt;
  // The rule under the header: the second of the stack, top first.
  const float header_rule = stack[1].position;
  const std::vector<TextRow> rows =
      join_offset_header_lines(join_wrapped_stub_rows(lines, header_rule, std::nullopt), header_rule, kOffsetHeaderDrop);
  std::vector<std::vector<Piece>> pieces(rows.size());
  std::size_t header_rows = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].key > header_rule) header_rows = r + 1;
    for (const auto& e : rows[r].entries) add_pieces(e, pieces[r]);
  }
  if (header_rows == 0 || header_rows > kMaxHeaderRows || rows.size() - header_rows < kMinBodyRows) return std::nullopt;
  // Every body row starts with its label at the stub's left edge.
  float stub_x = INFINITY;
  for (std::size_t r = header_rows; r < rows.size(); ++r) stub_x = std::fmin(stub_x, pieces[r].front().x);
  std::vector<float> rights;
  // Words a cell padding right of a figure, each string of its own: where
  // every body row has one and they start at one x but read differently,
  // they are a column of text (units repeat one word).
  std::vector<const Piece*> padded_words;
  for (std::size_t r = header_rows; r < rows.size(); ++r) {
    const auto& row = pieces[r];
    if (!(std::fabs(row.front().x - stub_x) <= kAlong) || is_figure(row.front().text)) return std::nullopt;
    std::size_t row_figures = 0;
    for (std::size_t k = 1; k < row.size(); ++k) {
      const float size = std::fmax(row[k].item->font_size, 1.0f);
      if (is_column_figure(row[k])) {
        rights.push_back(aligned_right(row, k));
        ++row_figures;
      } else if (starts_with_letter(row[k].text) && row[k].x - row[k - 1].right > kTextColumnGap * size) {
        // Words set a column apart from the text before them: a column of
        // text beside the stub or the figures, which the figures' edges
        // do not bound. A figure with its note mark run in ("741.9d") is
        // no word.
        return std::nullopt;
      } else if (starts_with_letter(row[k].text) && row[k].item != row[k - 1].item && row[k].item->rise == 0 &&
                 ends_figure_cell(row, k - 1) && row[k].x - row[k - 1].right >= kPaddingGap * size) {
        padded_words.push_back(&row[k]);
      }
    }
    // Every label has its figures; a line of prose has none.
    if (row_figures == 0) return std::nullopt;
  }
  if (padded_words.size() >= rows.size() - header_rows &&
      std::all_of(padded_words.begin(), padded_words.end(),
                  [&](const Piece* p) { return std::fabs(p->x - padded_words.front()->x) <= kEdgeSnap; }) &&
      std::any_of(padded_words.begin(), padded_words.end(),
                  [&](const Piece* p) { return p->text != padded_words.front()->text; }))
    return std::nullopt;
  // Figure columns: right edges that line up in at least half the body rows.
  std::sort(rights.begin(), rights.end(), total_less);
  std::vector<FigureColumn> columns;
  const std::size_t body = rows.size() - header_rows;
  for (std::size_t i = 0; i < rights.size();) {
    std::size_t j = i + 1;
    while (j < rights.size() && rights[j] - rights[j - 1] <= kRightAlign) ++j;
    if (2 * (j - i) >= body) columns.push_back({INFINITY, rights[j - 1], 0});
    i = j;
  }
  if (columns.size() < kMinFigureColumns) return std::nullopt;
  auto column_of_right = [&](float right) {
    std::size_t best = 0;
    for (std::size_t c = 1; c < columns.size(); ++c)
      if (std::fabs(columns[c].right - right) < std::fabs(columns[best].right - right)) best = c;
    return best;
  };
  for (std::size_t r = header_rows; r < rows.size(); ++r)
    for (std::size_t k = 1; k < pieces[r].size(); ++k)
      if (is_column_figure(pieces[r][k])) {
        auto& col = columns[column_of_right(aligned_right(pieces[r], k))];
        col.left = std::fmin(col.left, pieces[r][k].x);
      }
  const RuleBox box = rule_box(stack);
  std::vector<float> edges{std::fmin(box.left, stub_x)};
  for (std::size_t c = 0; c < columns.size(); ++c)
    edges.push_back(c == 0 ? columns[0].left - kEdgeSnap : 0.5f * (columns[c - 1].right + columns[c].left));
  edges.push_back(std::fmax(box.right, columns.back().right));
  for (std::size_t i = 1; i < edges.size(); ++i)
    if (!(edges[i] > edges[i - 1])) return std::nullopt;
  const std::size_t k = edges.size() - 1;
  auto column_of_centre = [&](float centre) {
    std::size_t c = 0;
    while (c + 1 < k && centre > edges[c + 1]) ++c;
    return c;
  };
  CellGrid cells(rows.size(), std::vector<std::string>(k));
  std::vector<std::size_t> indices;
  std::size_t figures = 0, filled = 0;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const bool in_body = r >= header_rows;
    // A header's words run together into phrases; a phrase set flush right
    // over a column of figures is that column's, any other stands in the
    // column under its centre.
    std::vector<std::size_t> phrase(pieces[r].size(), 0);
    for (std::size_t p = 1; p < pieces[r].size(); ++p) {
      const Piece& a = pieces[r][p - 1];
      const Piece& b = pieces[r][p];
      const bool joined = !in_body && std::fabs(b.item->y - a.item->y) <= kSameHeaderLine &&
                          b.x - a.right <= kWordGap * std::fmax(a.item->font_size, 1.0f);
      phrase[p] = joined ? phrase[p - 1] : p;
    }
    std::vector<std::size_t> column(pieces[r].size(), 0);
    for (std::size_t p = pieces[r].size(); p-- > 0;) {
      const Piece& piece = pieces[r][p];
      if (in_body) {
        if (p > 0 && is_column_figure(piece)) column[p] = column_of_right(aligned_right(pieces[r], p)) + 1;
        else if (p > 0 && !is_leader(piece.text)) column[p] = column_of_centre(0.5f * (piece.x + piece.right));
        continue;
      }
      if (p + 1 < pieces[r].size() && phrase[p + 1] == phrase[p]) {
        column[p] = column[p + 1];
        continue;
      }
      const float left = pieces[r][phrase[p]].x, right = piece.right;
      const std::size_t near = column_of_right(right);
      column[p] = std::fabs(columns[near].right - right) <= kRightAlign ? near + 1 : column_of_centre(0.5f * (left + right));
    }
    for (std::size_t p = 0; p < pieces[r].size(); ++p) {
      const Piece& piece = pieces[r][p];
      auto& cell = cells[r][column[p]];
      // The last word of one item and the first of the next, run together.
      // A raised mark or exponent touching its text takes no space either.
      const bool other_item = p > 0 && column[p - 1] == column[p] && pieces[r][p - 1].item != piece.item;
      const int script_space =
          other_item ? tables::script_items_need_space(*pieces[r][p - 1].item, *piece.item, cell, piece.text) : 2;
      const bool same_word =
          other_item && (script_space == 0 || (script_space == 2 && tables::is_piece_of_word(*pieces[r][p - 1].item, *piece.item)));
      if (!cell.empty() && !same_word) cell += ' ';
      cell += cell_text::item_text_with_script_markup(*piece.item, piece.text);
      indices.push_back(piece.index);
    }
    if (!in_body) continue;
    cells[r][0] = without_leaders(std::move(cells[r][0]));
    for (std::size_t c = 1; c < k; ++c) {
      if (cells[r][c].empty()) continue;
      ++filled;
      figures += is_figure(cells[r][c]);
    }
  }
  if (filled == 0 || static_cast<float>(figures) < kMinFigureShare * static_cast<float>(filled)) return std::nullopt;
  if (count_columns_with_content(cells, k) != k) return std::nullopt;
  sort_unique(indices);
  auto keys = row_keys(rows);
  join_wrapped_header_rows(cells, keys, header_rows);
  return new_detected_table(std::move(edges), std::move(keys), std::move(cells), std::move(indices));
}

}  // namespace folioscan::tables::detect_lines
