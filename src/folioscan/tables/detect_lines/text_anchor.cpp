// Tables drawn with a few horizontal rules whose columns exist only in the
// text: the header line's words anchor the columns.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/detect_lines/detect_lines_internal.h"
#include "folioscan/tables/detect_lines/row_bands.h"
#include "folioscan/tables/detect_lines/rule_indexes.h"
#include "folioscan/tables/detect_lines/whitespace_columns.h"
#include "folioscan/tables/detect_rects/detect_rects.h"
#include "folioscan/tables/shared_routines.h"
#include "folioscan/tables/table_routines.h"

namespace folioscan::tables::detect_lines {
namespace {

// A stack overlapped by this many segments is a chart or a drawing.
constexpr std::size_t kMaxStackSegments = 200;
constexpr std::size_t kMaxAnchors = 25;

// Words are separated by Unicode white space.
std::size_t word_count(std::string_view s) { return fonts::text_utils::words(s).size(); }

bool has_ascii_digit(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An ASCII letter, or from U+00AA up a character with the Alphabetic
// property: a currency sign or a dash is no letter.
bool has_letter(std::string_view s) {
  for (char32_t c : extractor::chars::to_u32(s))
    if (extractor::chars::is_letter(c)) return true;
  return false;
}

bool is_prose(std::string_view text) {
  std::size_t words = 0;
  for (const auto& w : fonts::text_utils::words(text)) words += has_letter(w);
  return words >= 3 && extractor::chars::char_count(text) >= 12;
}

std::optional<common::DetectedTable> single_anchor_table(const RuleGroup& stack, const std::vector<TextRow>& rows) {
  if (stack.size() != 3 || rows.size() < 5) return std::nullopt;
  const float x0 = rows[0].entries[0].second->x;
  for (const auto& r : rows)
    if (r.entries.size() != 1 || !(std::fabs(r.entries[0].second->x - x0) <= kAlong)) return std::nullopt;
  std::size_t qualifying = 0;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const auto t = trimmed(rows[i].entries[0].second->text);
    if (word_count(t) == 1 && (t.find('_') != std::string_view::npos || t.find(':') != std::string_view::npos))
      ++qualifying;
  }
  if (qualifying * 4 < rows.size() * 3 - 3) return std::nullopt;
  const RuleBox b = rule_box(stack);
  const auto& head = *rows[0].entries[0].second;
  std::string body;
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& [index, item] = rows[i].entries[0];
    indices.push_back(index);
    if (i == 0) continue;
    if (!body.empty()) body += ' ';
    body += cell_text::item_text_with_script_markup(*item, trimmed(item->text));
  }
  sort_unique(indices);
  CellGrid cells{{cell_text::item_text_with_script_markup(head, trimmed(head.text)), body}};
  return new_detected_table({b.left, b.left + (b.right - b.left) * 0.35f, b.right}, {rows[0].key}, std::move(cells),
                            std::move(indices));
}

// The lines over the rule under the header (a stack's second rule, top
// first), at least the first line; a stack of two rules has no header rule.
std::size_t header_line_count(const RuleGroup& stack, const std::vector<TextRow>& rows) {
  if (stack.size() < 3) return 1;
  std::size_t n = 0;
  while (n < rows.size() && rows[n].key > stack[1].position) ++n;
  return std::clamp<std::size_t>(n, 1, std::max<std::size_t>(rows.size(), 2) - 1);
}

bool shape_allows(std::size_t r, std::size_t k, const std::vector<TextRow>& rows, const std::vector<float>& anchors) {
  if (r == 2) {
    if (rows.size() < 5 || k > 4) return false;
    for (std::size_t i = 1; i < rows.size(); ++i) {
      const auto& e = rows[i].entries;
      if (e.empty() || e.size() >= k) return false;
      for (const auto& [idx, item] : e)
        if (word_count(item->text) > 4 || !(std::fabs(item->x - anchors[0]) <= kAlong)) return false;
    }
    return true;
  }
  if (r == 3) return k >= 3;
  if (r == 4) return false;
  return k == 2 && rows.size() <= r + 2;
}

// Body lines closer than this share of the body's usual line pitch are
// lines of one row: a cell's text wraps at the line height, rows stand
// apart by their padding as well.
constexpr float kWrappedLinePitch = 0.9f;

// The table row of each line where the white gives the columns: the
// header's lines are row 0, each body line a row of its own but for a label
// wrapped in the first column, whose next line (close under it, nothing in
// the other columns) stays in the label's row.
std::vector<std::size_t> white_table_rows(const std::vector<TextRow>& rows, std::size_t header_lines,
                                          const std::vector<float>& edges) {
  std::vector<std::size_t> out(rows.size(), 0);
  std::vector<float> body_keys;
  for (std::size_t i = header_lines; i < rows.size(); ++i) body_keys.push_back(rows[i].key);
  const float pitch = median_gap(body_keys);
  std::size_t row = 0;
  bool label_only_before = true;
  // The first line of the current row: which columns hold words, and
  // whether it has figures.
  std::vector<bool> row_words;
  bool row_figures = false;
  auto is_figure_text = [](std::string_view t) { return has_ascii_digit(t) && !has_letter(t); };
  for (std::size_t i = header_lines; i < rows.size(); ++i) {
    const auto columns = columns_of_entries(rows[i], edges, false);
    const bool label_only = std::all_of(columns.begin(), columns.end(), [](std::size_t c) { return c == 0; });
    const float gap = i > header_lines ? rows[i - 1].key - rows[i].key : 0.0f;
    const bool close = i > header_lines && ((pitch > 0 && gap < kWrappedLinePitch * pitch) ||
                                            (i + 1 < rows.size() && gap < kWrappedLinePitch * (rows[i].key - rows[i + 1].key)));
    // Text cells wrapped beside figures: a line of words only, each under
    // words of the row's first line, which has figures in columns it leaves
    // empty, closer under the line above than the next row stands.
    bool words_under_words = row_figures && !columns.empty();
    for (std::size_t e = 0; e < columns.size() && words_under_words; ++e)
      words_under_words = columns[e] < row_words.size() && row_words[columns[e]] &&
                          !is_figure_text(trimmed(rows[i].entries[e].second->text));
    const bool wrapped = i > header_lines && close && ((label_only && !label_only_before) || words_under_words);
    if (!wrapped) {
      ++row;
      row_words.assign(edges.size(), false);
      row_figures = false;
      for (std::size_t e = 0; e < columns.size(); ++e) {
        const bool figure = is_figure_text(trimmed(rows[i].entries[e].second->text));
        row_figures = row_figures || figure;
        if (!figure && columns[e] < row_words.size()) row_words[columns[e]] = true;
      }
    }
    out[i] = row;
    label_only_before = label_only;
  }
  return out;
}

std::optional<common::DetectedTable> multi_anchor_table(const RuleGroup& stack, const std::vector<TextRow>& rows,
                                                const std::vector<float>& anchors, std::uint32_t page) {
  const std::size_t k = anchors.size();
  if (k > kMaxAnchors || !(anchors.back() - anchors.front() >= 30.0f)) return std::nullopt;
  const auto& header = rows[0].entries;
  if (std::none_of(header.begin(), header.end(), [](const ItemEntry& e) { return has_letter(trimmed(e.second->text)); }))
    return std::nullopt;
  const auto numeric_header = static_cast<std::size_t>(std::count_if(header.begin(), header.end(), [](const ItemEntry& e) {
    const auto t = trimmed(e.second->text);
    return has_ascii_digit(t) && !has_letter(t);
  }));
  if (2 * numeric_header > header.size()) return std::nullopt;
  for (std::size_t i = 1; i < rows.size(); ++i)
    for (const auto& e : rows[i].entries)
      if (item_left_of_first_column(anchors, e)) return std::nullopt;
  const std::size_t r = stack.size();
  if (!shape_allows(r, k, rows, anchors)) return std::nullopt;
  const RuleBox b = rule_box(stack);
  // Where the body's white parts the columns, the columns come from it; the
  // header's words (centred over figures, a unit's parenthesis apart, a
  // phrase over a wider column) would misplace them.
  const std::size_t header_lines = header_line_count(stack, rows);
  std::vector<float> edges = whitespace_column_edges(rows, header_lines, b.left, b.right);
  const bool from_white = edges.size() >= 3 && edges.size() - 1 <= kMaxAnchors;
  if (!from_white) {
    const float first = std::fmin(anchors.front(), b.left), last = std::fmax(anchors.back(), b.right);
    if (last - first < 50.0f) return std::nullopt;
    edges = {first};
    for (std::size_t i = 0; i + 1 < k; ++i) edges.push_back((anchors[i] + anchors[i + 1]) * 0.5f);
    edges.push_back(last);
  }
  const std::size_t columns = edges.size() - 1;
  // The header's lines are one row when the white gives the columns.
  const auto keys = row_keys(rows);
  const auto line_rows = from_white ? white_table_rows(rows, header_lines, edges) : std::vector<std::size_t>{};
  auto row_of = [&](std::size_t line) { return !from_white ? line : line_rows[line]; };
  std::vector<float> table_keys;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (row_of(i) == table_keys.size()) table_keys.push_back(keys[i]);
  CellGrid cells(table_keys.size(), std::vector<std::string>(columns));
  // Where the white gives the columns, a cell's items are joined at the end,
  // over its lines, so that the pieces of one word stay together.
  using CellItems = std::vector<const common::TextItem*>;
  std::vector<std::vector<CellItems>> parts(from_white ? cells.size() : 0, std::vector<CellItems>(columns));
  std::vector<std::size_t> indices;
  std::size_t measured = 0, wide = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::vector<const common::TextItem*> previous(columns, nullptr);
    const auto white = from_white ? columns_of_entries(rows[i], edges, i < header_lines) : std::vector<std::size_t>{};
    for (std::size_t e = 0; e < rows[i].entries.size(); ++e) {
      const auto& [index, item] = rows[i].entries[e];
      if (rotated_item_spans_edges(*item, keys, true, i)) continue;
      indices.push_back(index);
      if (from_white) {
        parts[row_of(i)][white[e]].push_back(item);
        continue;
      }
      std::size_t w = 0;
      for (std::size_t a = 1; a < k; ++a)
        if (std::fabs(anchors[a] - item->x) < std::fabs(anchors[w] - item->x)) w = a;
      // An item wide for its column: the anchors' midpoints part running text.
      const float span = edges[w + 1] - edges[w];
      if (span > 0) {
        ++measured;
        if (std::fmax(item->width, 0.0f) > 0.72f * span) ++wide;
      }
      cell_text::push_item_text(cells[i][w], previous[w], *item, trimmed(item->text));
    }
  }
  for (std::size_t r = 0; r < parts.size(); ++r)
    for (std::size_t c = 0; c < columns; ++c) cells[r][c] = cell_text::join_items_text(parts[r][c]);
  sort_unique(indices);
  if (count_nonempty_rows(cells) < 2 || count_columns_with_content(cells, columns) < 2) return std::nullopt;
  std::vector<std::string> body, all;
  for (std::size_t i = 0; i < cells.size(); ++i)
    for (const auto& c : cells[i])
      if (!c.empty()) {
        all.push_back(c);
        if (i > 0) body.push_back(c);
      }
  const std::size_t prose = static_cast<std::size_t>(std::count_if(body.begin(), body.end(), [](const std::string& s) { return is_prose(s); }));
  const bool unbounded = (r <= 4 && cells.size() > 2 * r + 2 && body.size() < 2 * prose + 1) ||
                         (k >= 3 && cells.size() >= 4 && measured > 0 && 3 * wide >= measured);
  if (unbounded) {
    log().trace("detect_lines p{}: rejected unbounded text-anchor candidate ({} rows, {} wide of {} items)", page,
                cells.size(), wide, measured);
    return std::nullopt;
  }
  const auto chars_of = [](const std::string& s) { return extractor::chars::char_count(s); };
  const std::size_t long_cells =
      static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const std::string& s) { return chars_of(s) > 100; }));
  const bool very_long = std::any_of(all.begin(), all.end(), [&](const std::string& s) { return chars_of(s) > 240; });
  if (very_long || (long_cells >= 2 && 5 * long_cells >= all.size())) {
    log().trace("detect_lines p{}: rejected prose-like text-anchor candidate ({} long of {} cells)", page, long_cells,
                all.size());
    return std::nullopt;
  }
  return new_detected_table(std::move(edges), std::move(table_keys), std::move(cells), std::move(indices));
}

// A caption set in a band of its own between the top rule and the header's
// (a browser draws a table's top border over its caption): one phrase over
// the columns the lines under it part, over a header of its own. The caption's rule and lines are left
// out of the stack, so the caption stays text over the table.
bool drop_caption_band(RuleGroup& stack, std::vector<TextRow>& lines) {
  if (stack.size() < 4) return false;
  std::size_t caption = 0;
  while (caption < lines.size() && lines[caption].key > stack[1].position) ++caption;
  if (caption == 0 || caption + 2 > lines.size()) return false;
  const std::vector<TextRow> rest(lines.begin() + static_cast<std::ptrdiff_t>(caption), lines.end());
  std::size_t header = 0;
  while (header < rest.size() && rest[header].key > stack[2].position) ++header;
  const RuleBox b = rule_box(stack);
  const auto white = whitespace_column_edges(rest, std::max<std::size_t>(header, 1), b.left, b.right);
  if (white.size() < 3) return false;
  for (std::size_t i = 0; i < caption; ++i)
    if (!is_caption_line(lines[i], white)) return false;
  // The band under it heads the columns, else the band is a header's first line.
  for (std::size_t i = 0; i < header; ++i)
    if (!phrases_head_columns(rest[i], white)) return false;
  stack.erase(stack.begin());
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(caption));
  return true;
}

}  // namespace

std::vector<RuleTableCandidate> text_anchor_rule_tables(const std::vector<common::TextItem>& items,
                                                        const std::vector<RuleLine>& horizontal,
                                                        const std::vector<RuleLine>& vertical,
                                                        const std::vector<common::PageLine>& segments, std::uint32_t page) {
  namespace dr = detect_rects;
  const auto rules = merge_collinear_rules(horizontal);
  log().trace("detect_lines p{}: logical horizontal rules: {}", page, rules.size());
  // The page's items, segments and vertical rules indexed once, so each
  // stack looks only at its own neighbourhood.
  const ItemsByY index(items, page);
  std::vector<Box> segment_boxes;
  for (const auto& s : segments)
    if (s.page == page)
      segment_boxes.push_back({std::fmin(s.x1, s.x2), std::fmin(s.y1, s.y2), std::fmax(s.x1, s.x2), std::fmax(s.y1, s.y2)});
  const BoxIndex segment_index(segment_boxes);
  std::vector<std::size_t> vertical_by_x;
  for (std::size_t i = 0; i < vertical.size(); ++i)
    if (!std::isnan(vertical[i].position)) vertical_by_x.push_back(i);
  std::stable_sort(vertical_by_x.begin(), vertical_by_x.end(),
                   [&](std::size_t a, std::size_t b) { return vertical[a].position < vertical[b].position; });
  std::vector<RuleTableCandidate> out;
  for (const auto& group : group_rules_by_extent(rules)) {
    for (auto stack : split_rule_stack(group, index)) {
      if (stack.size() < 2) continue;
      RuleBox b = rule_box(stack);
      std::size_t dense = 0;
      segment_index.overlapping({b.left - kAlong, b.bottom - kAcross, b.right + kAlong, b.top + kAcross},
                                [&](std::size_t) { return ++dense < kMaxStackSegments; });
      if (dense >= kMaxStackSegments) continue;
      std::vector<float> full, touching, inner;
      bool inside = false;
      auto v = std::lower_bound(vertical_by_x.begin(), vertical_by_x.end(), b.left - kAlong,
                                [&](std::size_t i, float x) { return vertical[i].position < x; });
      for (; v != vertical_by_x.end() && vertical[*v].position <= b.right + kAlong; ++v) {
        const RuleLine& rule = vertical[*v];
        if (!rule_touches_box(rule, b.left, b.right, b.bottom, b.top)) continue;
        touching.push_back(rule.position);
        inside |= rule.position > b.left + kAlong && rule.position < b.right - kAlong;
        if (rule.start <= b.bottom + kAcross && rule.end >= b.top - kAcross) {
          full.push_back(rule.position);
          if (rule.position > b.left + kAlong && rule.position < b.right - kAlong) inner.push_back(rule.position);
        }
      }
      const bool column_rules = !touching.empty();
      auto lines = group_items_into_rows(index, stack);
      // Only a table with no column rules draws its caption inside the top
      // rule (a frame's sides at the rules' ends are none); a band over a
      // ruled grid is its header's.
      if (!inside && drop_caption_band(stack, lines)) b = rule_box(stack);
      // Two column rules inside the rules' ends (`l|c|r`) or more, or more
      // than a frame's two sides: the ruled grid's.
      if (dr::merge_close_edges(std::move(full), kEdgeSnap).size() > 2 ||
          dr::merge_close_edges(std::move(inner), kEdgeSnap).size() >= 2 ||
          dr::merge_close_edges(std::move(touching), kEdgeSnap).size() > 5)
        continue;
      // Rules between rows bound each row however many lines it holds, and
      // may come evenly spaced, one line a row; a grid with column rules is
      // the ruled grid's.
      std::optional<common::DetectedTable> table;
      if (!column_rules) table = row_band_table(index, stack, lines);
      const bool bounded_rows = table.has_value();
      if (!table && (is_evenly_spaced(stack) || lines.size() < 2)) continue;
      // A title set inside the top rule, over a header of its own, is text.
      const std::size_t header_lines = header_line_count(stack, lines);
      const auto white = whitespace_column_edges(lines, header_lines, b.left, b.right);
      std::size_t title_lines = 0;
      while (white.size() >= 3 && title_lines + 1 < header_lines && is_title_line(lines[title_lines], white))
        ++title_lines;
      const std::vector<TextRow> rows(lines.begin() + static_cast<std::ptrdiff_t>(title_lines), lines.end());
      // A raised unit, or the piece a script leaves after it ("(m", "2",
      // ")"), belongs to the header word it sits on and starts no column.
      std::vector<float> anchors;
      const common::TextItem* previous = nullptr;
      for (const auto& [idx, item] : rows[0].entries) {
        const bool piece = previous && (item->rise != 0 || is_piece_of_word(*previous, *item));
        if (!piece && (anchors.empty() || std::fabs(item->x - anchors.back()) > kAlong)) anchors.push_back(item->x);
        previous = item;
      }
      // A header cell set on a lower baseline than the others (a raised
      // mark in a neighbour moves their line) still heads its column: a
      // header line's entry left of the first anchor is the first column's.
      for (std::size_t l = 1; l < header_lines - title_lines && l < rows.size() && !anchors.empty(); ++l)
        for (const auto& [idx, item] : rows[l].entries)
          if (item->x < anchors.front() - kAlong) anchors.insert(anchors.begin(), item->x);
      // Labels beside columns of figures: the figures' right edges give the
      // columns, where the header's words (over column groups, or centred
      // over right-aligned figures) would misplace them.
      if (!table) table = stub_rule_table(stack, rows);
      if (!table)
        table = anchors.size() == 1 ? single_anchor_table(stack, rows) : multi_anchor_table(stack, rows, anchors, page);
      if (!table) continue;
      log().debug("detect_lines p{}: accepted text-anchor rule table {}x{} from {} rules", page, table->cells.size(),
                  table->cells.empty() ? 0 : table->cells.front().size(), stack.size());
      out.push_back({std::move(*table), b.left, b.right, b.bottom, b.top, bounded_rows});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const RuleTableCandidate& a, const RuleTableCandidate& c) {
    const float ta = a.table.rows.empty() ? 0.0f : a.table.rows.front();
    const float tc = c.table.rows.empty() ? 0.0f : c.table.rows.front();
    return total_less(tc, ta);
  });
  return out;
}

}  // namespace folioscan::tables::detect_lines
