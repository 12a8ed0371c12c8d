#include "folioscan/markdown/convert/picture_labels.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <utility>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/convert/line_facts.h"
#include "folioscan/markdown/drawn_boxes.h"

namespace folioscan::markdown::convert {
namespace {

namespace chars = extractor::chars;

// Items of one row differ in y by less than this share of their size.
constexpr float kRowShare = 0.3f;
// A label is a few words, well short of the measure.
constexpr std::size_t kMaxLabelWords = 10;
constexpr float kMaxLabelShare = 0.7f;
// The text's measure is read off this many lines below the label.
constexpr std::size_t kMeasureLines = 3;

std::size_t letters_in(std::string_view text) {
  std::size_t n = 0;
  for (const char32_t c : chars::to_u32(text)) n += fonts::text::is_letter(c);
  return n;
}

struct Measure {
  float left = std::numeric_limits<float>::infinity();
  float right = -std::numeric_limits<float>::infinity();
};

float rightmost_edge(const layout::TextLine& line) {
  float right = -std::numeric_limits<float>::infinity();
  for (const auto& it : line.items) right = std::max(right, it.x + std::max(it.width, 0.0f));
  return right;
}

// A line that ends in a word broken by a hyphen goes on below: a sentence's
// start, never a label.
bool reads_as_label(std::string_view text) {
  const std::string_view t = chars::trim(text);
  return letters_in(t) >= 2 && word_count(t) <= kMaxLabelWords && !t.ends_with('-') && !t.ends_with("\u00AD");
}

using PictureBoxes = std::map<std::uint32_t, std::vector<PageBox>>;

// A table's first row starts a little right of its rule.
constexpr float kTableAnchorSlack = 1.0f;

bool box_holds(const PageBox& b, float x, float y) { return x > b.x0 && x < b.x1 && y > b.y0 && y < b.y1; }

// Each page's pictures: its shapes that hold no text (a page's ground, a
// table's cell frames, a box set round a paragraph hold some), gathered,
// of a picture's size and holding no text once gathered either.
PictureBoxes picture_boxes(const std::vector<layout::TextLine>& lines, const PageBoxMap& drawn, float base,
                           const PageBlocks& tables) {
  PictureBoxes out;
  if (drawn.empty()) return out;
  std::map<std::uint32_t, std::vector<std::pair<float, float>>> centres;  // of the items, by page
  for (const auto& l : lines)
    if (drawn.count(l.page))
      for (const auto& it : l.items)
        centres[l.page].emplace_back(it.x + std::max(it.width, 0.0f) / 2, it.y + it.font_size / 3);
  // A table's text is no line any more: its first row's place holds text
  // all the same, and its rules frame no picture.
  for (const auto& [page, blocks] : tables)
    if (drawn.count(page))
      for (const auto& b : blocks) {
        const float right = b.x_end.value_or(b.x);
        for (const float x : {b.x, (b.x + right) / 2, right}) centres[page].emplace_back(x + kTableAnchorSlack, b.y);
      }
  static const std::vector<std::pair<float, float>> kNoCentres;
  for (const auto& [page, shapes] : drawn) {
    const auto c = centres.find(page);
    const auto& points = c == centres.end() ? kNoCentres : c->second;
    const auto empty = [&](const PageBox& b) {
      return std::none_of(points.begin(), points.end(), [&](const auto& p) { return box_holds(b, p.first, p.second); });
    };
    std::vector<PageBox> kept;
    std::copy_if(shapes.begin(), shapes.end(), std::back_inserter(kept), empty);
    for (const auto& b : gather_drawn_boxes(std::move(kept)))
      if (b.x1 - b.x0 >= kMinPictureSizes * base && b.y1 - b.y0 >= kMinPictureSizes * base && empty(b))
        out[page].push_back(b);
  }
  return out;
}

// A picture stands right above the line, the line's centre on the
// picture's, and no line of the page between them.
bool under_picture(const std::vector<layout::TextLine>& lines, std::size_t i, const PictureBoxes& pictures,
                   float base) {
  const auto& l = lines[i];
  const auto p = pictures.find(l.page);
  if (p == pictures.end()) return false;
  const float left = line_left(l), right = rightmost_edge(l), centre = (left + right) / 2;
  const float size = line_size(l, base);
  return std::any_of(p->second.begin(), p->second.end(), [&](const PageBox& b) {
    const float drop = b.y0 - l.y;
    if (!(drop >= size / 2 && drop <= kLabelDropSizes * base)) return false;
    if (!(std::fabs(centre - (b.x0 + b.x1) / 2) <= kOnPictureShare * (b.x1 - b.x0) + base)) return false;
    return i == 0 || lines[i - 1].page != l.page || lines[i - 1].y > b.y0;
  });
}

// Labels under pictures in a row that the layout read as lines of their
// own, one per picture: two short lines or more on one baseline, a wide
// white between each and the next, under a picture's white (or opening
// the page), and the text below running on across the whites. Heads of
// columns in a row stand over text that keeps to its columns, and their
// lines are read column by column, never one after the other.
std::vector<std::vector<std::size_t>> label_rows(const std::vector<layout::TextLine>& lines,
                                                 const std::vector<std::string>& texts, float base,
                                                 const PictureBoxes& pictures) {
  std::vector<std::vector<std::size_t>> rows;
  for (std::size_t i = 0; i < lines.size();) {
    const auto& l = lines[i];
    std::size_t j = i + 1;
    for (; j < lines.size(); ++j) {
      const auto& prev = lines[j - 1];
      const auto& next = lines[j];
      if (next.page != l.page || prev.items.empty() || next.items.empty()) break;
      const float size = std::max(line_size(prev, base), line_size(next, base));
      if (!(std::fabs(next.y - l.y) < kRowShare * size) ||
          !(line_left(next) - rightmost_edge(prev) >= kSideLabelGapSizes * size))
        break;
    }
    const std::size_t n = j - i;
    if (n < 2) {
      ++i;
      continue;
    }
    bool labels = std::all_of(texts.begin() + static_cast<std::ptrdiff_t>(i),
                              texts.begin() + static_cast<std::ptrdiff_t>(j),
                              [](const std::string& t) { return reads_as_label(t); });
    const bool opens_page = i == 0 || lines[i - 1].page != l.page;
    labels = labels && (opens_page || lines[i - 1].y - l.y >= kPictureGapSizes * base ||
                        under_picture(lines, i, pictures, base));
    // The first line below crosses every white of the row.
    labels = labels && j < lines.size() && lines[j].page == l.page && !lines[j].items.empty() &&
             lines[j].y < l.y && line_left(lines[j]) < rightmost_edge(l) &&
             rightmost_edge(lines[j]) > line_left(lines[j - 1]);
    if (labels) {
      std::vector<std::size_t> row;
      for (std::size_t k = i; k < j; ++k) row.push_back(k);
      rows.push_back(std::move(row));
    }
    i = j;
  }
  return rows;
}

}  // namespace

bool labels_side_by_side(const layout::TextLine& line) {
  for (std::size_t i = 1; i < line.items.size(); ++i) {
    const auto& a = line.items[i - 1];
    const auto& b = line.items[i];
    const float size = std::max(a.font_size, b.font_size);
    if (!(size > 0) || !(std::fabs(a.y - b.y) < kRowShare * size)) continue;
    if (!(b.x - (a.x + std::max(a.width, 0.0f)) >= kSideLabelGapSizes * size)) continue;
    // Everything before the white is the first run.
    std::string first;
    for (std::size_t k = 0; k < i; ++k) first += line.items[k].text;
    const std::string_view run = chars::trim(first);
    const bool numbered = heading::roman_numeral_value(run).has_value() || letters_in(run) < 2 ||
                          std::any_of(run.begin(), run.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!numbered && letters_in(b.text) >= 2) return true;
  }
  return false;
}

heading::LineIndexSet centred_picture_labels(const std::vector<layout::TextLine>& lines,
                                             const std::vector<std::string>& texts, float base,
                                             const PageBlocks& tables, const PageBoxMap& drawn) {
  heading::LineIndexSet out;
  if (!(base > 0)) return out;
  const PictureBoxes pictures = picture_boxes(lines, drawn, base, tables);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& l = lines[i];
    if (l.items.empty() || !reads_as_label(texts[i])) continue;
    const bool line_above = i > 0 && lines[i - 1].page == l.page;
    const bool white_above = line_above && lines[i - 1].y - l.y >= kPictureGapSizes * base;
    // Centred on a picture right above it, it is the picture's label
    // wherever the text runs.
    if (under_picture(lines, i, pictures, base)) {
      out.insert(i);
      continue;
    }
    if (!white_above) continue;
    const float top = lines[i - 1].y;
    if (const auto t = tables.find(l.page); t != tables.end() &&
        std::any_of(t->second.begin(), t->second.end(), [&](const PlacedBlock& b) { return b.y > l.y && b.y < top; }))
      continue;
    // The measure is the text's below the label, in its column: a head at
    // the top of a middle column stands centred on the page, not on its lines.
    // A label at the page's foot takes the measure of the text above the picture.
    Measure m;
    const auto widen = [&](const layout::TextLine& t) {
      m.left = std::min(m.left, line_left(t));
      m.right = std::max(m.right, rightmost_edge(t));
    };
    for (std::size_t k = i + 1; k < lines.size() && k <= i + kMeasureLines; ++k) {
      if (lines[k].page != l.page || lines[k].items.empty() || !(lines[k].y < l.y)) break;
      widen(lines[k]);
    }
    const bool text_below = m.right > m.left;
    for (std::size_t k = i; !text_below && k > 0 && k + kMeasureLines > i; --k) {
      if (lines[k - 1].page != l.page || lines[k - 1].items.empty() || !(lines[k - 1].y > l.y)) break;
      widen(lines[k - 1]);
    }
    const float width = m.right - m.left;
    const float left = line_left(l), right = rightmost_edge(l);
    if (!(width > 0) || right - left > kMaxLabelShare * width) continue;
    const bool centred = std::fabs((left + right) / 2 - (m.left + m.right) / 2) <= kCentredShare * width &&
                         left - m.left >= kCentredIndentSizes * base;
    if (centred) out.insert(i);
  }
  for (const auto& row : label_rows(lines, texts, base, pictures)) out.insert(row.begin(), row.end());
  return out;
}

}  // namespace folioscan::markdown::convert
