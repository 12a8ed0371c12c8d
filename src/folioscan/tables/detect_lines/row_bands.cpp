// Tables whose horizontal rules bound rows of one or several lines.
#include "folioscan/tables/detect_lines/row_bands.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/tables/cell_text.h"
#include "folioscan/tables/detect_lines/detect_lines_internal.h"
#include "folioscan/tables/detect_lines/rule_indexes.h"
#include "folioscan/tables/detect_lines/whitespace_columns.h"

namespace folioscan::tables::detect_lines {
namespace {

// Three rules are booktabs' top, header and bottom rules, whose body band
// holds one row a line; rules between rows come four or more.
constexpr std::size_t kMinRules = 4;
constexpr std::size_t kMaxColumns = 25;
// A cell of running text, not a table's: more characters than this.
constexpr std::size_t kProseCellChars = 240;

// Whether a line opens with a table's caption label ("Table 2:"), its first
// item alone or run on with the next.
bool opens_with_caption(const TextRow& line) {
  const auto& e = line.entries;
  if (e.empty()) return false;
  if (is_table_caption(e[0].second->text)) return true;
  return e.size() > 1 &&
         is_table_caption(std::string(trimmed(e[0].second->text)) + " " + std::string(trimmed(e[1].second->text)));
}

// A header's lines follow each other at the table's line pitch, to this
// share: a paragraph's last line or a caption over them lies farther off.
constexpr float kHeaderLineStep = 1.15f;
// The pitch of a table whose cells hold one line each, as a share of the size.
constexpr float kPitchPerSize = 1.2f;

// The pitch of the lines inside the bands' cells: the median step between
// two lines of one band, or a line's usual height at the body's size.
float band_line_pitch(const std::vector<std::vector<TextRow>>& bands) {
  std::vector<float> steps, sizes;
  for (const auto& band : bands) {
    for (std::size_t l = 0; l + 1 < band.size(); ++l) steps.push_back(band[l].key - band[l + 1].key);
    for (const auto& line : band)
      for (const auto& e : line.entries)
        if (e.second->font_size > 0) sizes.push_back(e.second->font_size);
  }
  std::erase_if(steps, [](float d) { return !(d > 0) || !std::isfinite(d); });
  auto median = [](std::vector<float>& v) {
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  if (!steps.empty()) return median(steps);
  return sizes.empty() ? 0.0f : kPitchPerSize * median(sizes);
}

// The lines over the top rule, within one band's height, that head the
// columns (each phrase over a column of its own, two columns or more taken),
// read upwards from the rule: a caption (with its label, or centred over
// the table), a line of prose, or a line farther off than the table's line
// pitch ends them, and the text from there up is the page's.
std::vector<TextRow> header_over_top_rule(const ItemsByY& index, const RuleBox& box, float height,
                                          const std::vector<float>& edges, float pitch) {
  const RuleLine top{box.top, box.left, box.right};
  const RuleLine above{box.top + height, box.left, box.right};
  std::vector<TextRow> over;
  for (auto& line : group_items_into_rows(index, std::vector<RuleLine>{above, top}))
    if (line.key > box.top + kAcross) over.push_back(std::move(line));
  std::vector<TextRow> out;
  for (auto line = over.rbegin(); line != over.rend(); ++line) {
    if (opens_with_caption(*line) || is_caption_line(*line, edges) || !phrases_head_columns(*line, edges)) break;
    if (!out.empty() && !(line->key - out.back().key <= kHeaderLineStep * pitch)) break;
    out.push_back(std::move(*line));
  }
  std::reverse(out.begin(), out.end());
  std::vector<bool> taken(edges.size() - 1, false);
  for (const auto& line : out)
    for (std::size_t c : columns_of_entries(line, edges, true)) taken[c] = true;
  if (std::count(taken.begin(), taken.end(), true) < 2) return {};
  return out;
}

}  // namespace

std::optional<common::DetectedTable> row_band_table(const ItemsByY& index, const RuleGroup& stack,
                                                    const std::vector<TextRow>& lines) {
  if (stack.size() < kMinRules) return std::nullopt;
  std::vector<float> rules;
  for (const auto& r : stack) rules.push_back(r.position);
  if (std::any_of(rules.begin(), rules.end(), [](float y) { return !std::isfinite(y); })) return std::nullopt;
  std::sort(rules.begin(), rules.end(), [](float a, float b) { return b < a; });
  // Each line to the band between the two rules around its baseline.
  std::vector<std::vector<TextRow>> bands(rules.size() - 1);
  for (const auto& line : lines)
    for (std::size_t b = 0; b + 1 < rules.size(); ++b)
      if (line.key <= rules[b] && line.key > rules[b + 1] - kAcross) {
        bands[b].push_back(line);
        break;
      }
  if (std::any_of(bands.begin(), bands.end(), [](const auto& b) { return b.empty(); })) return std::nullopt;
  const RuleBox box = rule_box(stack);
  // The first band is the header; the body's white gives the columns.
  auto edges = ruled_band_column_edges(bands, 1, box.left, box.right);
  if (edges.size() < 3 || edges.size() - 1 > kMaxColumns) return std::nullopt;
  auto header = header_over_top_rule(index, box, median_gap(rules), edges, band_line_pitch(bands));
  if (!header.empty()) {
    // Every band is body then, and the columns are the white of them all.
    bands.insert(bands.begin(), std::move(header));
    edges = ruled_band_column_edges(bands, 1, box.left, box.right);
    if (edges.size() < 3 || edges.size() - 1 > kMaxColumns) return std::nullopt;
  }
  const std::size_t k = edges.size() - 1;
  CellGrid cells(bands.size(), std::vector<std::string>(k));
  std::vector<float> keys;
  std::vector<std::size_t> indices;
  for (std::size_t b = 0; b < bands.size(); ++b) {
    keys.push_back(bands[b].front().key);
    // A cell's items over its lines, joined so that the pieces of one word
    // stay together and a cell's next line starts a new word.
    std::vector<std::vector<const common::TextItem*>> parts(k);
    for (const TextRow& line : bands[b]) {
      const auto columns = columns_of_entries(line, edges, b == 0);
      for (std::size_t e = 0; e < line.entries.size(); ++e) {
        parts[columns[e]].push_back(line.entries[e].second);
        indices.push_back(line.entries[e].first);
      }
    }
    for (std::size_t c = 0; c < k; ++c) {
      cells[b][c] = cell_text::join_items_text(parts[c]);
      if (extractor::chars::char_count(cells[b][c]) > kProseCellChars) return std::nullopt;
    }
  }
  if (count_nonempty_rows(cells) < 2 || count_columns_with_content(cells, k) < 2) return std::nullopt;
  sort_unique(indices);
  return new_detected_table(std::move(edges), std::move(keys), std::move(cells), std::move(indices));
}

}  // namespace folioscan::tables::detect_lines
