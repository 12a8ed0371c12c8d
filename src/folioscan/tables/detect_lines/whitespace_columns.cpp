// Column edges from the white between a table's cells.
#include "folioscan/tables/detect_lines/whitespace_columns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "folioscan/tables/detect_lines/detect_lines_internal.h"

namespace folioscan::tables::detect_lines {
namespace {

// A column gap is wider than this share of the body's font size: the spaces
// between words of one cell are about a third of it, a column separation of
// typesetters (LaTeX's two \tabcolsep, a browser's cell padding) more than one.
constexpr float kMinColumnGap = 0.7f;
// Between rules that bound each row, a white this narrow still parts two
// columns when it runs through every row: a word processor's cell padding
// leaves about a third of an em between wrapped cells, a word space inside
// one line never runs through them all.
constexpr float kMinRuledGap = 0.3f;
// Words of one header phrase lie closer than this share of their size.
constexpr float kHeaderWordGap = 0.5f;
// Cells of a right-aligned column and the next column's text may lie
// closer than a word space where the cell padding is all that parts them;
// a white down to this share of the size parts columns when most body
// lines have ink on both sides of it and the lines that come that close
// end their ink at one x (words of one cell, run together by the
// extraction, leave no such white).
constexpr float kMinPaddingGap = 0.15f;
// Body lines inked on both sides of such a white: fewer could be chance.
constexpr std::size_t kMinPaddingRows = 3;
// Right-aligned cells end at one x to this share of the size (a raised
// mark set flush right ends within it too).
constexpr float kFlushShare = 0.05f;
// A caption is centred over the columns: its middle lies within this share
// of the table's width from the table's.
constexpr float kCentredShare = 0.1f;
// A size for items that carry none.
constexpr float kFallbackSize = 10.0f;
// The narrowest space glyph of the common faces, as a share of the size: a
// word processor ends a wrapped cell line with its space, whose width is
// no ink and belongs to the white before the next cell.
constexpr float kSpaceShare = 0.25f;

// Where an item's ink ends: its reach less the space glyphs it ends with.
float ink_reach(const TextItem& it) {
  std::size_t spaces = 0;
  for (auto c = it.text.rbegin(); c != it.text.rend() && *c == ' '; ++c) ++spaces;
  if (spaces == 0 || spaces == it.text.size() || !(it.font_size > 0)) return reach(it);
  return std::fmax(it.x, reach(it) - static_cast<float>(spaces) * kSpaceShare * it.font_size);
}

float median_size(const std::vector<TextRow>& rows, std::size_t from) {
  std::vector<float> sizes;
  for (std::size_t r = from; r < rows.size(); ++r)
    for (const auto& e : rows[r].entries)
      if (e.second->font_size > 0) sizes.push_back(e.second->font_size);
  if (sizes.empty()) return kFallbackSize;
  std::nth_element(sizes.begin(), sizes.begin() + static_cast<std::ptrdiff_t>(sizes.size() / 2), sizes.end());
  return sizes[sizes.size() / 2];
}

std::size_t column_of(float x, const std::vector<float>& edges) {
  std::size_t c = 0;
  while (c + 2 < edges.size() && x > edges[c + 1]) ++c;
  return c;
}

// The column edges of inked spans in order: the middle of each white
// between two, and the table's sides (widened to the ink) at the ends.
std::vector<float> edges_between(const std::vector<std::pair<float, float>>& columns, float left, float right) {
  if (columns.size() < 2) return {};
  std::vector<float> edges{std::fmin(left, columns.front().first)};
  for (std::size_t c = 1; c < columns.size(); ++c) edges.push_back(0.5f * (columns[c - 1].second + columns[c].first));
  edges.push_back(std::fmax(right, columns.back().second));
  return edges;
}

bool row_inks(const TextRow& row, float from, float to) {
  for (const auto& e : row.entries)
    if (e.second->x < to && reach(*e.second) > from) return true;
  return false;
}

// Whether the narrow white between the inked spans `left_span` and
// `right_span` parts two columns of the body lines: most lines, and
// kMinPaddingRows at least, have ink on both sides (the others are wrapped
// cells' lines on one side), and each line whose own white there is
// narrower than `gap` ends its ink where `left_span` ends, as a
// right-aligned column's cells do. Lines of one cell's text end anywhere.
bool narrow_white_parts(const std::vector<TextRow>& rows, std::size_t header_rows,
                        std::pair<float, float> left_span, std::pair<float, float> right_span, float gap,
                        float tolerance) {
  std::size_t both = 0;
  for (std::size_t r = header_rows; r < rows.size(); ++r) {
    if (!row_inks(rows[r], left_span.first, left_span.second) ||
        !row_inks(rows[r], right_span.first, right_span.second))
      continue;
    ++both;
    float end = -std::numeric_limits<float>::infinity(), start = std::numeric_limits<float>::infinity();
    for (const auto& e : rows[r].entries) {
      const float x = e.second->x, ink_end = reach(*e.second);
      if (x < left_span.second && ink_end > left_span.first) end = std::fmax(end, ink_end);
      if (x < right_span.second && ink_end > right_span.first) start = std::fmin(start, x);
    }
    if (start - end < gap && !(std::fabs(end - left_span.second) <= tolerance)) return false;
  }
  return both >= kMinPaddingRows && 2 * both >= rows.size() - header_rows;
}

}  // namespace

std::vector<float> whitespace_column_edges(const std::vector<TextRow>& rows, std::size_t header_rows, float left,
                                           float right) {
  if (header_rows >= rows.size()) return {};
  std::vector<std::pair<float, float>> spans;
  for (std::size_t r = header_rows; r < rows.size(); ++r)
    for (const auto& e : rows[r].entries) {
      const float x = e.second->x, end = reach(*e.second);
      if (std::isfinite(x) && std::isfinite(end)) spans.emplace_back(x, end);
    }
  if (spans.size() < 2) return {};
  std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return total_less(a.first, b.first); });
  const float size = median_size(rows, header_rows);
  const float gap = kMinColumnGap * size, narrow = kMinPaddingGap * size;
  std::vector<std::pair<float, float>> pieces{spans.front()};
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first - pieces.back().second > narrow) pieces.push_back(spans[i]);
    else pieces.back().second = std::fmax(pieces.back().second, spans[i].second);
  }
  std::vector<std::pair<float, float>> columns{pieces.front()};
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    bool parts = pieces[i].first - columns.back().second > gap;
    if (!parts) parts = narrow_white_parts(rows, header_rows, columns.back(), pieces[i], gap, kFlushShare * size);
    if (parts) columns.push_back(pieces[i]);
    else columns.back().second = std::fmax(columns.back().second, pieces[i].second);
  }
  return edges_between(columns, left, right);
}

namespace {

bool band_inks(const std::vector<TextRow>& band, float from, float to) {
  for (const auto& line : band)
    for (const auto& e : line.entries)
      if (e.second->x < to && ink_reach(*e.second) > from) return true;
  return false;
}

}  // namespace

std::vector<float> ruled_band_column_edges(const std::vector<std::vector<TextRow>>& bands, std::size_t header_bands,
                                           float left, float right) {
  if (header_bands >= bands.size()) return {};
  std::vector<TextRow> body;
  for (std::size_t b = header_bands; b < bands.size(); ++b) body.insert(body.end(), bands[b].begin(), bands[b].end());
  std::vector<std::pair<float, float>> spans;
  for (const auto& line : body)
    for (const auto& e : line.entries) {
      const float x = e.second->x, end = ink_reach(*e.second);
      if (std::isfinite(x) && std::isfinite(end)) spans.emplace_back(x, end);
    }
  if (spans.size() < 2) return {};
  std::sort(spans.begin(), spans.end(), [](const auto& a, const auto& b) { return total_less(a.first, b.first); });
  const float size = median_size(body, 0);
  const float wide = kMinColumnGap * size, narrow = kMinRuledGap * size;
  std::vector<std::pair<float, float>> pieces{spans.front()};
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (spans[i].first - pieces.back().second > narrow) pieces.push_back(spans[i]);
    else pieces.back().second = std::fmax(pieces.back().second, spans[i].second);
  }
  // A narrow white parts columns only where every body row has ink on both
  // sides of it.
  const bool several_rows = bands.size() - header_bands >= 2;
  // A column holds text in two rows or more, its header's counted: ink in
  // one row alone past a wide white is a justified line's last word, set
  // flush with its cell's right side.
  auto rows_inked = [&](const std::pair<float, float>& piece) {
    std::size_t n = 0;
    for (const auto& band : bands) n += band_inks(band, piece.first, piece.second);
    return n;
  };
  std::vector<std::pair<float, float>> columns{pieces.front()};
  for (std::size_t i = 1; i < pieces.size(); ++i) {
    const auto& last = columns.back();
    bool parts = pieces[i].first - last.second > wide && (!several_rows || rows_inked(pieces[i]) >= 2);
    if (!parts && several_rows) {
      parts = true;
      for (std::size_t b = header_bands; b < bands.size() && parts; ++b)
        parts = band_inks(bands[b], last.first, last.second) && band_inks(bands[b], pieces[i].first, pieces[i].second);
    }
    if (parts) columns.push_back(pieces[i]);
    else columns.back().second = std::fmax(columns.back().second, pieces[i].second);
  }
  return edges_between(columns, left, right);
}

namespace {

// Runs [first, last) of a row's entries that read as one phrase: in a
// header, words that run together; in the body, each item alone.
std::vector<std::pair<std::size_t, std::size_t>> phrases(const TextRow& row, bool header) {
  const auto& e = row.entries;
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (std::size_t i = 0; i < e.size();) {
    std::size_t j = i + 1;
    float end = reach(*e[i].second);
    if (header)
      while (j < e.size() && e[j].second->x - end <= kHeaderWordGap * std::fmax(e[j - 1].second->font_size, 1.0f)) {
        end = std::fmax(end, reach(*e[j].second));
        ++j;
      }
    out.emplace_back(i, j);
    i = j;
  }
  return out;
}

float phrase_end(const TextRow& row, std::pair<std::size_t, std::size_t> p) {
  float end = reach(*row.entries[p.first].second);
  for (std::size_t k = p.first + 1; k < p.second; ++k) end = std::fmax(end, reach(*row.entries[k].second));
  return end;
}

}  // namespace

std::vector<std::size_t> columns_of_entries(const TextRow& row, const std::vector<float>& edges, bool header) {
  std::vector<std::size_t> out(row.entries.size(), 0);
  if (edges.size() < 2) return out;
  for (const auto& whole : phrases(row, header)) {
    // A header's items part where a column edge runs through the white
    // between them: two cells' headings set a cell padding apart.
    std::size_t from = whole.first;
    for (std::size_t k = whole.first + 1; k <= whole.second; ++k) {
      if (k < whole.second) {
        const float end = reach(*row.entries[k - 1].second), next = row.entries[k].second->x;
        const float size = std::fmax(row.entries[k].second->font_size, 1.0f);
        const bool edge_between =
            std::any_of(edges.begin() + 1, edges.end() - 1, [&](float x) { return end < x && x < next; });
        if (!(next - end >= kMinPaddingGap * size) || !edge_between) continue;
      }
      const std::pair<std::size_t, std::size_t> p{from, k};
      const std::size_t c = column_of(0.5f * (row.entries[p.first].second->x + phrase_end(row, p)), edges);
      for (std::size_t i = p.first; i < p.second; ++i) out[i] = c;
      from = k;
    }
  }
  return out;
}

namespace {

std::size_t edges_crossed(float from, float to, const std::vector<float>& edges) {
  std::size_t crossed = 0;
  for (std::size_t c = 1; c + 1 < edges.size(); ++c) crossed += from < edges[c] - kAlong && to > edges[c] + kAlong;
  return crossed;
}

}  // namespace

bool phrases_head_columns(const TextRow& row, const std::vector<float>& edges) {
  std::vector<bool> taken(edges.size(), false);
  for (const auto& p : phrases(row, true)) {
    const float from = row.entries[p.first].second->x, to = phrase_end(row, p);
    if (edges_crossed(from, to, edges) >= 2) return false;
    const std::size_t c = column_of(0.5f * (from + to), edges);
    if (taken[c]) return false;
    taken[c] = true;
  }
  return true;
}

bool is_title_line(const TextRow& row, const std::vector<float>& edges) {
  const auto p = phrases(row, true);
  return p.size() == 1 && edges_crossed(row.entries.front().second->x, phrase_end(row, p.front()), edges) >= 2;
}

bool is_caption_line(const TextRow& row, const std::vector<float>& edges) {
  if (edges.size() < 3) return false;
  const auto p = phrases(row, true);
  if (p.size() != 1) return false;
  const float from = row.entries.front().second->x, to = phrase_end(row, p.front());
  const std::size_t crossed = edges_crossed(from, to, edges);
  if (crossed >= 2) return true;
  const float width = edges.back() - edges.front();
  return crossed == 1 && std::fabs(0.5f * (from + to) - 0.5f * (edges.front() + edges.back())) <= kCentredShare * width;
}

}  // namespace folioscan::tables::detect_lines
