// Underline and strikethrough detection. Items are looked up through an index
// sorted by their line key, so each line only visits the items near it.
#include "folioscan/extractor/underline.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/char_classes.h"

namespace folioscan::extractor::underline {
namespace {

// Turns one page's thin, nearly level segments and rectangles into Lines, then decides which text
// items each Line underlines or strikes through. Touching pieces are first joined, and Pass
// indexes the items so that a Line meets just those at about its height. With three or more Lines,
// decoration_line drops those laid out like table rules or form blanks. Survivors go through two
// separate passes, strike and then underline, each with its own vetoes. Both gather results in
// arrays indexed by item, and the flags on the items are set at the very end.
struct Line {
  float x_min, x_max, y;
};

// sign tells which way the glyphs rise from key: 1 towards larger y, -1 towards smaller y. Offsets
// multiplied by it work for upright and upside-down text alike.
struct Key {
  float key, sign;
};

// Text turned by about 180 degrees has its foot at the top of its box, so its key is y + height.
// An item at y 100 with height 10 has key 100 when upright and 110 when upside down.
Key line_key(const common::TextItem& it) {
  const float r = common::reduce_degrees(it.rotation);
  if (r >= 135 && r <= 225) return {it.y + it.height, -1};
  return {it.y, 1};
}

bool candidate(const common::TextItem& it) {
  return it.kind == common::TextItemKind::Text && !chars::is_blank(it.text) && it.width > 0 && it.measured_width &&
         (it.rotation <= 5 || it.rotation >= 355 || std::fabs(it.rotation - 180) <= 5);
}

bool bullet(const std::string& t) {
  auto s = chars::to_u32(chars::trim(t));
  if (s.size() != 1) return false;
  static constexpr char32_t kBullets[] = {0x2D, 0x2A, 0x2022, 0x25E6, 0x25AA, 0x25AB,
                                          0x2023, 0x2043, 0x25CF, 0x25CB, 0x25A0, 0x25A1};
  return std::find(std::begin(kBullets), std::end(kBullets), s[0]) != std::end(kBullets);
}

// A NaN operand gives way to the other one, so one bad coordinate doesn't by itself spoil the
// overlap worked out in covers.
float fmin_(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
float fmax_(float a, float b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

// The share is taken of the item's width, not the line's, so a long line can cover many items. For
// an item from 100 to 150 the overlap needed is about 30: a line from 100 to 135 covers it, one
// from 100 to 125 does not.
bool covers(const Line& l, const common::TextItem& it) {
  return fmin_(l.x_max, it.x + it.width) - fmax_(l.x_min, it.x) >= 0.6f * it.width;
}

// The band reaches far on the side away from the glyphs and one unit into them. At size 10 and key
// 100 it runs from 92.8 to 101 for upright text, and from 99 to 107.2 for upside-down text.
bool underline_hit(const Line& l, const common::TextItem& it) {
  const Key k = line_key(it);
  const float d = std::max(0.72f * it.font_size, 3.0f);
  const float lo = k.sign > 0 ? k.key - d : k.key - 1, hi = k.sign > 0 ? k.key + 1 : k.key + d;
  return l.y >= lo && l.y <= hi && covers(l, it);
}

bool strike_hit(const Line& l, const common::TextItem& it) {
  const Key k = line_key(it);
  const float a = k.key + 0.12f * it.font_size * k.sign, b = k.key + 0.55f * it.font_size * k.sign;
  return l.y >= std::min(a, b) && l.y <= std::max(a, b) && covers(l, it);
}

bool x_less(const common::TextItem* a, const common::TextItem* b) { return common::total_less(a->x, b->x); }

// A browser draws a table's rule as one piece per cell, end to end: such
// pieces are one rule, as long as the table, and judged as one.
std::vector<Line> join_pieces(std::vector<Line> lines) {
  // Pieces at 0 to 50 and 50.5 to 100 become one line from 0 to 100, while a piece starting at 102
  // stays apart.
  constexpr float kSameY = 0.5f, kTouch = 1.0f;
  common::stable_sort(lines, [](const Line& a, const Line& b) {
    if (common::total_less(a.y, b.y)) return true;
    if (common::total_less(b.y, a.y)) return false;
    return common::total_less(a.x_min, b.x_min);
  });
  std::vector<Line> out;
  std::size_t row_start = 0;
  for (const Line& l : lines) {
    // Heights are compared with the row's first line, not the latest one, so a run of small steps
    // can't drift into one row. The negated test also sends a NaN height to a row of its own.
    if (!out.empty() && !(std::fabs(l.y - out[row_start].y) <= kSameY)) row_start = out.size();
    bool joined = false;
    // Within a row the heights may differ slightly, and the sort puts height before x, so the
    // touching piece need not be the last one added. The whole row is searched.
    for (std::size_t k = row_start; k < out.size() && !joined; ++k) {
      Line& o = out[k];
      if (l.x_min <= o.x_max + kTouch && l.x_max >= o.x_min - kTouch) {
        o.x_min = std::min(o.x_min, l.x_min), o.x_max = std::max(o.x_max, l.x_max);
        joined = true;
      }
    }
    if (!joined) out.push_back(l);
  }
  return out;
}

// Holds the items by reference and remembers them by index, so the vector must outlive the Pass
// and must not be resized or reordered meanwhile. Since by_key_ takes in candidates only, whatever
// near returns has already passed candidate.
class Pass {
 public:
  Pass(std::vector<common::TextItem>& items, std::vector<common::PageRect> rects, std::vector<common::PageSegment> segs)
      : items_(items), rects_(std::move(rects)), segs_(std::move(segs)) {
    float max_fs = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (!candidate(items_[i])) continue;
      by_key_.push_back(i);
      // A size that isn't finite is left out, as it would stretch the window until near returned
      // the whole page.
      if (std::isfinite(items_[i].font_size)) max_fs = std::max(max_fs, std::fabs(items_[i].font_size));
    }
    common::stable_sort(by_key_, [&](std::size_t a, std::size_t b) {
      return common::total_less(line_key(items_[a]).key, line_key(items_[b]).key);
    });
    // Wide enough for every band of every item: the underline band reaches
    // 0.72 of the size below the key, a top edge 1.3 of it above.
    window_ = std::max(1.5f * max_fs, 3.0f) + 1.0f;
  }

  // Candidate items whose key is within the largest band of y, in item order.
  std::vector<std::size_t> near(float y) const {
    // The search must order keys exactly as the constructor's sort did, hence total_less in both.
    auto lo = std::lower_bound(by_key_.begin(), by_key_.end(), y - window_, [&](std::size_t i, float v) {
      return common::total_less(line_key(items_[i]).key, v);
    });
    std::vector<std::size_t> out;
    for (auto it = lo; it != by_key_.end() && !(line_key(items_[*it]).key > y + window_); ++it) out.push_back(*it);
    // Back in item order, so the stable sorts made by the callers break ties by position in the
    // items.
    std::sort(out.begin(), out.end());
    return out;
  }

  // Expects l to be one of cands, so l counts towards both limits of three. The order of the tests
  // matters: broken rows and rules over cells are refused first, then a good fit to the text lets
  // a line through even among stacked rules. A line without such a fit stays if fewer than three
  // heights are stacked.
  bool decoration_line(const std::vector<Line>& cands, const Line& l) const {
    std::vector<const Line*> row;
    for (const auto& c : cands)
      if (std::fabs(c.y - l.y) <= 2) row.push_back(&c);
    // Lines at 0 to 50, 70 to 120 and 140 to 190 on one height leave two gaps of 20, so all three
    // are refused.
    if (row.size() >= 3) {
      common::stable_sort(row, [](const Line* a, const Line* b) { return common::total_less(a->x_min, b->x_min); });
      int gaps = 0;
      for (std::size_t i = 1; i < row.size(); ++i)
        if (row[i]->x_min - row[i - 1]->x_max > 12) ++gaps;
      if (gaps >= 2) return false;
    }
    const std::vector<float> ys = stacked_rules(cands, l);
    // A table's top rule over a row of cells is no underline, however well
    // a caption fits over it.
    if (ys.size() >= 3 && cells_below(l)) return false;
    if (text_fits(l) && !stacked_box(l) && !end_post(l)) return true;
    return ys.size() < 3;
  }

  // The distinct heights of the candidate lines of about the extent of l
  // (l's own among them), bottom to top.
  static std::vector<float> stacked_rules(const std::vector<Line>& cands, const Line& l) {
    std::vector<float> ys;
    const float len = l.x_max - l.x_min;
    for (const auto& c : cands) {
      const float cl = c.x_max - c.x_min;
      if (!(len > 1 && cl > 1)) continue;
      const float shorter = std::min(len, cl), longer = std::max(len, cl);
      // Lengths 100 and 140 count as alike, 100 and 160 do not.
      if (longer > 1.5f * shorter) continue;
      if (std::min(l.x_max, c.x_max) - std::max(l.x_min, c.x_min) < 0.8f * shorter) continue;
      ys.push_back(c.y);
    }
    common::sort_f32_asc(ys);
    std::vector<float> kept;
    // Each height is measured from the last one kept, so close pairs count once: 10, 11.5 and 13
    // leave 10 and 13.
    for (float y : ys)
      if (kept.empty() || y - kept.back() > 2) kept.push_back(y);
    return kept;
  }

  // Whether the line of text just under l, within l's extent, is set in
  // cells: two or more gaps wider than a word space can be, as the padding
  // of two cells side by side makes them.
  bool cells_below(const Line& l) const {
    std::vector<const common::TextItem*> row;
    for (std::size_t i : near(l.y)) {
      const common::TextItem& it = items_[i];
      const float r = common::reduce_degrees(it.rotation);
      if (!(r <= 5 || r >= 355) || !(it.font_size > 0)) continue;
      const float below = l.y - it.y;
      // At size 10 the baseline must lie more than 2 and at most 15 below the line, which leaves
      // out text that sits on the line itself.
      if (below > 0.2f * it.font_size && below <= 1.5f * it.font_size && it.x >= l.x_min - 2 &&
          it.x + it.width <= l.x_max + 2)
        row.push_back(&it);
    }
    if (row.size() < 3) return false;
    common::stable_sort(row, [](const common::TextItem* a, const common::TextItem* b) {
      return common::total_less(a->y, b->y);
    });
    // The highest baseline under the rule is the row's.
    const float top = row.back()->y;
    // Drops lower rows, whose cells would otherwise mix with the top row once sorted by x. The
    // topmost item differs from itself by zero, so row can't become empty here.
    std::erase_if(row, [&](const common::TextItem* it) { return top - it->y > 0.3f * it->font_size; });
    common::stable_sort(row, x_less);
    int gaps = 0;
    for (std::size_t i = 1; i < row.size(); ++i)
      if (row[i]->x - (row[i - 1]->x + row[i - 1]->width) > 1.2f * std::max(row[i - 1]->font_size, row[i]->font_size)) ++gaps;
    return gaps >= 2;
  }

  // The items the line underlines are judged as one run. The line may overshoot the run only a
  // little, their widths must add up to 0.6 of its length, and no gap may be too wide. At size 10,
  // text from 100 to 200 allows a line from 92.5 to 207.5 and gaps up to 20. It serves
  // decoration_line and is also the last gate before underlines are marked.
  bool text_fits(const Line& l) const {
    std::vector<const common::TextItem*> hits;
    for (std::size_t i : near(l.y))
      if (underline_hit(l, items_[i])) hits.push_back(&items_[i]);
    if (hits.empty()) return false;
    float left = hits[0]->x, right = hits[0]->x + hits[0]->width, fs = 0, sum = 0;
    for (auto* h : hits) {
      left = std::min(left, h->x), right = std::max(right, h->x + h->width);
      fs = std::max(fs, h->font_size), sum += h->width;
    }
    const float pad = std::max(0.75f * fs, 4.0f);
    if (l.x_min < left - pad || l.x_max > right + pad || sum < 0.6f * (l.x_max - l.x_min)) return false;
    common::stable_sort(hits, x_less);
    for (std::size_t i = 1; i < hits.size(); ++i)
      if (hits[i]->x - (hits[i - 1]->x + hits[i - 1]->width) > std::max(2 * fs, 12.0f)) return false;
    return true;
  }

  // True when l lies in or on the edge of a box that has another box directly above or below it,
  // sharing more than 10 units of width.
  bool stacked_box(const Line& l) const {
    struct Box {
      float x0, x1, y0, y1;
    };
    std::vector<Box> boxes;
    for (const auto& r : rects_) {
      // The minimum height also keeps a box from pairing with itself: its own edges are more than
      // 6 apart, while touching edges must be within 3.
      if (!(std::fabs(r.height) > 6)) continue;
      boxes.push_back(Box{std::min(r.x, r.x + r.width), std::max(r.x, r.x + r.width), std::min(r.y, r.y + r.height),
                          std::max(r.y, r.y + r.height)});
    }
    for (const auto& b : boxes) {
      if (!(b.x0 <= l.x_min + 2 && b.x1 >= l.x_max - 2 && b.y0 <= l.y + 2 && b.y1 >= l.y - 2)) continue;
      for (const auto& o : boxes) {
        if (std::min(b.x1, o.x1) - std::max(b.x0, o.x0) > 10 &&
            (std::fabs(o.y0 - b.y1) <= 3 || std::fabs(b.y0 - o.y1) <= 3))
          return true;
      }
    }
    return false;
  }

  bool end_post(const Line& l) const {
    for (const auto& s : segs_) {
      if (!(std::fabs(s.x1 - s.x2) <= 2)) continue;
      const float m = (s.x1 + s.x2) * 0.5f;
      if ((std::fabs(m - l.x_min) <= 6 || std::fabs(m - l.x_max) <= 6) && std::min(s.y1, s.y2) <= l.y + 2 &&
          std::max(s.y1, s.y2) >= l.y - 2)
        return true;
    }
    return false;
  }

  // Counts wide gaps between the items l would underline, so a line running under three or more
  // separate columns is refused for both strikes and underlines.
  bool crowded(const Line& l) const {
    std::vector<const common::TextItem*> hits;
    for (std::size_t i : near(l.y))
      if (underline_hit(l, items_[i])) hits.push_back(&items_[i]);
    if (hits.size() < 3) return false;
    common::stable_sort(hits, x_less);
    int gaps = 0;
    for (std::size_t i = 1; i < hits.size(); ++i) {
      const float limit = 2 * std::max({hits[i - 1]->font_size, hits[i]->font_size, 1.0f});
      if (hits[i]->x - (hits[i - 1]->x + hits[i - 1]->width) > limit) ++gaps;
    }
    return gaps >= 2;
  }

  // Finds a short line just above the top of an upright item of similar width: at size 10, up to 3
  // units above it. Such a line belongs to the text beneath it and so can't underline the text
  // above, but it may still strike.
  bool top_edge(const Line& l) const {
    const float len = l.x_max - l.x_min;
    if (!(len <= 60)) return false;
    for (std::size_t i : near(l.y)) {
      const common::TextItem& it = items_[i];
      const float r = common::reduce_degrees(it.rotation);
      if (!(r <= 45 || r >= 315)) continue;
      const float above = l.y - (it.y + it.height);
      if (above > 0 && above <= 0.3f * it.font_size && it.width <= 1.5f * len &&
          std::min(l.x_max, it.x + it.width) - std::max(l.x_min, it.x) > 0.5f * len)
        return true;
    }
    return false;
  }

  // A line met by an upright or slanted stroke, or by a narrow tall rectangle, is barred from
  // striking. Underlines don't consult this.
  bool crossed(const Line& l) const {
    for (const auto& s : segs_) {
      if (!(std::fabs(s.y2 - s.y1) > 2)) continue;
      if (l.y < std::min(s.y1, s.y2) - 2 || l.y > std::max(s.y1, s.y2) + 2) continue;
      // The division is sound because the check above demands a rise of more than 2. A segment
      // from (50, 90) to (50, 110) meets height 100 at t 0.5, hence x 50.
      const float t = (l.y - s.y1) / (s.y2 - s.y1);
      if (t < -0.05f || t > 1.05f) continue;
      const float x = s.x1 + (s.x2 - s.x1) * t;
      if (x >= l.x_min - 2 && x <= l.x_max + 2) return true;
    }
    for (const auto& r : rects_) {
      const float left = std::min(r.x, r.x + r.width), right = std::max(r.x, r.x + r.width);
      const float bottom = std::min(r.y, r.y + r.height), top = std::max(r.y, r.y + r.height);
      const float w = right - left;
      if (w > 0 && w <= 4 && top - bottom > 2 * w && l.y >= bottom - 2 && l.y <= top + 2 && right >= l.x_min - 2 &&
          left <= l.x_max + 2)
        return true;
    }
    return false;
  }

  // Lets a small number set against the end of a word share the word's strike, though its own size
  // and height may put it outside strike_hit's band. Beside a word of size 12 that ends at x 140,
  // a "3" of size 7 at x 141 joins: 7 is under 9, and the gap of 1 lies between -3.6 and 2.4. An
  // item already in row finds itself or a member at the same x as its neighbour.
  bool marker_joins(const std::vector<std::size_t>& row, const Line& l, std::size_t i) const {
    const common::TextItem& it = items_[i];
    // The row is sorted by x: the neighbour is the last member at or left of it.
    auto after = std::upper_bound(row.begin(), row.end(), it.x, [&](float x, std::size_t r) {
      return common::total_less(x, items_[r].x);
    });
    if (after == row.begin() || !(items_[*(after - 1)].x <= it.x)) return false;
    const common::TextItem* nb = &items_[*(after - 1)];
    auto up = [](const common::TextItem& t) {
      const float r = common::reduce_degrees(t.rotation);
      return r <= 45 || r >= 315;
    };
    if (!up(it) || !up(*nb) || !candidate(it) || bullet(it.text)) return false;
    if (!(it.font_size > 0 && it.font_size < 0.75f * nb->font_size)) return false;
    if (it.text.size() > 4 || it.text.empty()) return false;
    for (char c : it.text)
      if (c < '0' || c > '9') return false;
    if (!(std::fabs(it.y - nb->y) <= 5)) return false;
    auto nt = chars::to_u32(nb->text);
    if (nt.empty() || !chars::is_letter(nt.back())) return false;
    const float g = it.x - (nb->x + nb->width);
    return g > -0.3f * nb->font_size && g < 0.2f * nb->font_size && covers(l, it);
  }

  // Sets flags for whole rows: each row of text the line could strike is measured against the line
  // by itself, and either every member is marked or none is.
  void strike(const Line& l, std::vector<bool>& struck) const {
    std::vector<std::size_t> cands;
    for (std::size_t i : near(l.y))
      if (!bullet(items_[i].text) && strike_hit(l, items_[i])) cands.push_back(i);
    if (cands.empty()) return;
    common::stable_sort(cands, [&](std::size_t a, std::size_t b) {
      return common::total_less(line_key(items_[a]).key, line_key(items_[b]).key);
    });
    std::vector<std::vector<std::size_t>> rows;
    for (std::size_t i : cands) {
      if (!rows.empty()) {
        // Compared with the row's first member, so that a chain of small height steps doesn't
        // merge separate rows. Upright and upside-down text stay in different rows.
        const common::TextItem& first = items_[rows.back().front()];
        const Key a = line_key(first), b = line_key(items_[i]);
        if (a.sign == b.sign &&
            std::fabs(a.key - b.key) <= std::max(0.15f * std::max(first.font_size, items_[i].font_size), 5.0f)) {
          rows.back().push_back(i);
          continue;
        }
      }
      rows.push_back({i});
    }
    auto by_x = [&](std::size_t a, std::size_t b) { return common::total_less(items_[a].x, items_[b].x); };
    for (auto& row : rows) {
      common::stable_sort(row, by_x);
      // Markers are collected aside because marker_joins does a binary search on row, which must
      // stay sorted by x until the loop ends.
      std::vector<std::size_t> markers;
      for (std::size_t i : near(l.y))
        if (marker_joins(row, l, i)) markers.push_back(i);
      row.insert(row.end(), markers.begin(), markers.end());
      common::stable_sort(row, by_x);
      row.erase(std::unique(row.begin(), row.end()), row.end());
      float left = items_[row[0]].x, right = left, fs = 0;
      for (std::size_t i : row) {
        left = std::min(left, items_[i].x), right = std::max(right, items_[i].x + items_[i].width);
        fs = std::max(fs, items_[i].font_size);
      }
      const float pad = std::max(0.75f * fs, 4.0f);
      bool ok = !(l.x_min < left - pad || l.x_max > right + pad);
      for (std::size_t k = 1; ok && k < row.size(); ++k)
        if (items_[row[k]].x - (items_[row[k - 1]].x + items_[row[k - 1]].width) > std::max(2 * fs, 12.0f)) ok = false;
      if (ok)
        for (std::size_t i : row) struck[i] = true;
    }
  }

  std::vector<common::TextItem>& items_;
  std::vector<common::PageRect> rects_;
  std::vector<common::PageSegment> segs_;
  std::vector<std::size_t> by_key_;
  float window_ = 0;
};

}  // namespace

// Shapes are filtered by page but items are not, so the items passed must be those of that page.
// Flags are only ever set to true, and one already set is left as it is.
void mark_underline_and_strikethrough(std::vector<common::TextItem>& items, const std::vector<common::PageRect>& rects,
                                      const std::vector<common::PageSegment>& segments, std::uint32_t page) {
  std::vector<common::PageRect> page_rects;
  std::vector<common::PageSegment> page_segs;
  for (const auto& r : rects)
    if (r.page == page) page_rects.push_back(r);
  for (const auto& s : segments)
    if (s.page == page) page_segs.push_back(s);
  // Counts every shape of the page, thick ones included, before any is examined.
  if (page_rects.size() + page_segs.size() > kMaxDecorationShapes) return;
  std::vector<Line> cands;
  for (const auto& s : page_segs) {
    if (!(s.stroke_width <= 2 && std::fabs(s.y1 - s.y2) <= 2)) continue;
    const float lo = std::min(s.x1, s.x2), hi = std::max(s.x1, s.x2);
    if (hi - lo > 1) cands.push_back(Line{lo, hi, (s.y1 + s.y2) * 0.5f});
  }
  for (const auto& r : page_rects) {
    if (!(std::fabs(r.height) <= 2)) continue;
    // A negative width extends to the left: x 100 with width -40 gives 60 to 100.
    const float left = r.width < 0 ? r.x + r.width : r.x, right = r.width < 0 ? r.x : r.x + r.width;
    if (right - left > 1) cands.push_back(Line{left, right, r.y + r.height * 0.5f});
  }
  // The cap applies to the separate pieces, before joining reduces their number.
  if (cands.empty() || cands.size() > kMaxDecorationLines) return;
  cands = join_pieces(std::move(cands));
  // Empties page_rects and page_segs, so the candidates must have been gathered by now.
  Pass pass(items, std::move(page_rects), std::move(page_segs));
  std::vector<Line> kept;
  // One or two lines can't form the patterns decoration_line refuses, since those need three lines
  // or three heights, so it would accept them anyway. A line that touches no text marks nothing
  // later on.
  if (cands.size() <= 2) {
    kept = cands;
  } else {
    for (const auto& l : cands) {
      bool hit = false;
      // Asked first because decoration_line compares the line with all the others.
      for (std::size_t i : pass.near(l.y)) hit = hit || underline_hit(l, items[i]) || strike_hit(l, items[i]);
      if (hit && pass.decoration_line(cands, l)) kept.push_back(l);
    }
  }
  if (kept.empty()) return;
  std::vector<bool> crowded(kept.size()), top(kept.size());
  for (std::size_t j = 0; j < kept.size(); ++j) {
    crowded[j] = pass.crowded(kept[j]);
    top[j] = pass.top_edge(kept[j]);
  }
  std::vector<bool> struck(items.size()), under(items.size());
  for (std::size_t j = 0; j < kept.size(); ++j) {
    if (crowded[j] || pass.crossed(kept[j])) continue;
    pass.strike(kept[j], struck);
  }
  for (std::size_t j = 0; j < kept.size(); ++j) {
    // An underline runs under one run of text and about its width; a rule
    // across the text block under a running head is a head rule.
    if (crowded[j] || top[j] || !pass.text_fits(kept[j])) continue;
    // The same test text_fits used to gather its run, so exactly the items it judged together are
    // marked.
    for (std::size_t i : pass.near(kept[j].y))
      if (underline_hit(kept[j], items[i])) under[i] = true;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!candidate(items[i])) continue;
    if (struck[i]) items[i].strikethrough = true;
    if (under[i]) items[i].underline = true;
  }
}

}  // namespace folioscan::extractor::underline
