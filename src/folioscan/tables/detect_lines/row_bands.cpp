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

// A header's cells wrap too: over its first line, lines a line's pitch
// apart (this many times their text's height) belong to it, up to
// kMaxHeaderLines lines in all.
constexpr float kHeaderLinePitch = 1.5f;
constexpr std::size_t kMaxHeaderLines = 4;
// Nor farther apart than this share of the pitch of the lines inside the
// body's cells, where these wrap: a paragraph's last line or a caption over
// the header lies farther off.
constexpr float kHeaderLineStep = 1.15f;

float line_text_height(const TextRow& line) {
  float h = 0;
  for (const auto& e : line.entries) h = std::fmax(h, std::fmax(e.second->height, e.second->font_size));
  return h;
}

// The pitch of the lines inside the bands' cells: the median step between
// two lines of one band; 0 when every cell holds one line.
float band_line_pitch(const std::vector<std::vector<TextRow>>& bands) {
  std::vector<float> steps;
  for (const auto& band : bands)
    for (std::size_t l = 0; l + 1 < band.size(); ++l) {
      const float d = band[l].key - band[l + 1].key;
      if (d > 0 && std::isfinite(d)) steps.push_back(d);
    }
  if (steps.empty()) return 0;
  std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
  return steps[steps.size() / 2];
}

// The lines over the top rule when they head the columns: the lowest within
// one band's height, each one above within a line's pitch of the one under
// it; each phrase over a column of its own, two columns or more taken. A
// caption (with its label, or centred over the table) ends them: the header
// lies under it, and next to the rule it leaves none.
std::vector<TextRow> header_over_top_rule(const ItemsByY& index, const RuleBox& box, float height,
                                          const std::vector<float>& edges, float pitch) {
  // A band holds a line at least, so the header's lines lie within this.
  const float reach = height * (1.0f + static_cast<float>(kMaxHeaderLines - 1) * kHeaderLinePitch);
  const RuleLine top{box.top, box.left, box.right};
  const RuleLine above{box.top + reach, box.left, box.right};
  std::vector<TextRow> over;
  for (auto& line : group_items_into_rows(index, std::vector<RuleLine>{above, top}))
    if (line.key > box.top + kAcross) over.push_back(std::move(line));
  // Top first: walk up from the line nearest the rule.
  std::vector<TextRow> out;
  for (auto line = over.rbegin(); line != over.rend() && out.size() < kMaxHeaderLines; ++line) {
    const float below = out.empty() ? box.top : out.back().key;
    float limit = out.empty() ? height : kHeaderLinePitch * line_text_height(*line);
    if (!out.empty() && pitch > 0) limit = std::fmin(limit, kHeaderLineStep * pitch);
    if (!(line->key - below <= limit)) break;
    if (opens_with_caption(*line) || is_caption_line(*line, edges)) break;
    // A line over the header that heads no columns ends it (text over the
    // table); the header's own lines are tested below.
    if (!out.empty() && !phrases_head_columns(*line, edges)) break;
    out.push_back(std::move(*line));
  }
  std::reverse(out.begin(), out.end());
  if (out.empty()) return out;
  std::vector<bool> taken(edges.size() - 1, false);
  for (const auto& line : out) {
    if (!phrases_head_columns(line, edges)) return {};
    for (std::size_t c : columns_of_entries(line, edges, true)) taken[c] = true;
  }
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
