// Rules from segments, merged, grouped and cut into stacks; text rows and
// text columns between them.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "folioscan/extractor/char_classes.h"
#include "folioscan/extractor/extraction_log.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/tables/detect_lines/detect_lines_internal.h"
#include "folioscan/tables/detect_lines/rule_indexes.h"
#include "folioscan/tables/table_routines.h"

namespace folioscan::tables::detect_lines {
namespace {

// tan(2 degrees): steeper segments are not horizontal (or not vertical).
constexpr float kMaxSlope = 0.034920770674943924f;
constexpr float kAxisEpsilon = 0.01f;
constexpr float kSameLine = 2.0f;
constexpr float kJoinGap = 6.0f;
constexpr float kExtentMatch = 8.0f;
constexpr float kRowJoin = 2.5f;
constexpr float kRowJoinShare = 0.4f;
// Rounding between a rule's and a baseline's coordinates.
constexpr float kRuleTopSlack = 0.25f;
constexpr float kBreakMinHeight = 36.0f;
constexpr float kBandValueSnap = 2.5f;
// Type this much larger than a table's is a title's or a heading's.
constexpr float kTitleSizeShare = 1.15f;
// Double rules (\hline\hline, a frame's two strokes) lie closer than this.
constexpr float kDoubleRuleGap = 4.0f;

void sort_rules_by_position_desc(std::vector<RuleLine>& r) {
  std::stable_sort(r.begin(), r.end(), [](const RuleLine& a, const RuleLine& b) { return total_less(b.position, a.position); });
}

// A run cut inside a word leaves its pieces closer than this share of the
// type size.
constexpr float kCutRunGapShare = 0.1f;

// Lines of running text between two rules: kMinRunningLines lines or more
// whose pieces of prose (runs of kMinPieceWords words with letters or more
// without a column's gap; leaders and figures are no words here) cover most
// of the width of the band's text, in one column or side by side in
// several, and more of them than lines without a piece of prose. A head
// rule over the text block, or two tables with prose between them, leave
// such a band; a table's rows hold cells, short or beside a label.
constexpr std::size_t kMinRunningLines = 3;
constexpr std::size_t kMinPieceWords = 4;
constexpr float kRunningWidthShare = 0.85f;
constexpr float kColumnGapSizes = 2.0f;

bool holds_running_text(const ItemBand& band, const std::vector<std::size_t>& in_band,
                        const std::vector<common::TextItem>& items) {
  std::vector<const common::TextItem*> picked;
  for (std::size_t i : in_band)
    if (item_within_band(band, items[i]) && items[i].rotation == 0) picked.push_back(&items[i]);
  std::stable_sort(picked.begin(), picked.end(), [](const common::TextItem* a, const common::TextItem* b) {
    if (total_key(a->y) != total_key(b->y)) return total_less(b->y, a->y);
    return total_less(a->x, b->x);
  });
  // The width the band's text takes: a page cut into columns gives each
  // column's lines apart, under rules that run across the page.
  float text_left = INFINITY, text_right = -INFINITY;
  for (const auto* it : picked) {
    text_left = std::fmin(text_left, it->x);
    text_right = std::fmax(text_right, it->x + std::fmax(it->width, 0.0f));
  }
  const float width = text_right - text_left;
  std::size_t cell_lines = 0, running = 0;
  for (std::size_t i = 0; i < picked.size();) {
    std::size_t j = i + 1;
    while (j < picked.size() && std::fabs(picked[j]->y - picked[i]->y) <= kSameLine) ++j;
    std::vector<const common::TextItem*> line(picked.begin() + static_cast<std::ptrdiff_t>(i),
                                              picked.begin() + static_cast<std::ptrdiff_t>(j));
    std::stable_sort(line.begin(), line.end(),
                     [](const common::TextItem* a, const common::TextItem* b) { return total_less(a->x, b->x); });
    float covered = 0, left = line.front()->x, right = left;
    std::size_t words = 0;
    bool prose = false;
    auto close_piece = [&] {
      if (words < kMinPieceWords) return;
      covered += right - left;
      prose = true;
    };
    for (const auto* it : line) {
      if (it->x - right > kColumnGapSizes * it->font_size) {
        close_piece();
        left = it->x;
        words = 0;
      }
      right = std::fmax(right, it->x + std::fmax(it->width, 0.0f));
      for (const auto& w : fonts::text_utils::words(it->text)) words += fonts::text_utils::contains_letter(w);
    }
    close_piece();
    cell_lines += !prose;
    running += covered >= kRunningWidthShare * width;
    i = j;
  }
  return running >= kMinRunningLines && running > cell_lines;
}

}  // namespace

bool is_table_caption(std::string_view text) {
  std::string t(trimmed(text));
  for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (t.size() < 6 || t.compare(0, 6, "table ") != 0) return false;
  std::string_view rest = std::string_view(t).substr(6);
  rest = trimmed(rest);
  auto ascii_space = [](char c) { return c == ' ' || (c >= 9 && c <= 13); };
  std::size_t end = 0;
  while (end < rest.size() && !ascii_space(rest[end]) && static_cast<unsigned char>(rest[end]) < 0x80) ++end;
  if (end < rest.size() && static_cast<unsigned char>(rest[end]) >= 0x80) {
    // A word ends at Unicode white space too; any other character keeps it going.
    const unsigned char lead = static_cast<unsigned char>(rest[end]);
    const std::size_t len = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (!extractor::chars::is_blank(rest.substr(end, len))) return false;
  }
  std::string_view word = rest.substr(0, end);
  if (!word.empty() && word[0] == '+') word.remove_prefix(1);
  // "Table 1:" and "Table 1." are the usual forms of a caption's number.
  if (!word.empty() && (word.back() == ':' || word.back() == '.')) word.remove_suffix(1);
  if (word.empty()) return false;
  std::uint32_t v = 0;
  auto [ptr, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  return ec == std::errc() && ptr == word.data() + word.size();
}

bool starts_table_caption(const std::vector<std::size_t>& in_order, const std::vector<common::TextItem>& items) {
  for (std::size_t k = 0; k < in_order.size(); ++k) {
    const auto& it = items[in_order[k]];
    if (is_table_caption(it.text)) return true;
    if (k + 1 == in_order.size()) break;
    const auto& next = items[in_order[k + 1]];
    if (!(std::fabs(next.y - it.y) <= kSameLine && next.x > it.x)) continue;
    const bool touching = std::fabs(next.x - (it.x + it.width)) <= kCutRunGapShare * it.font_size;
    const std::string joint = touching ? "" : " ";
    if (is_table_caption(std::string(trimmed(it.text)) + joint + std::string(trimmed(next.text)))) return true;
  }
  return false;
}

spdlog::logger& log() {
  static const auto logger = extractor::log::make("folioscan::tables::detect_lines");
  return *logger;
}

std::string_view trimmed(std::string_view s) { return extractor::chars::trim(s); }
bool is_text_item(const common::TextItem& it) {
  return it.kind != common::TextItemKind::Image && !extractor::chars::is_blank(it.text);
}
float reach(const common::TextItem& it) { return it.x + std::fmax(it.width, 0.0f); }

RuleBox rule_box(const std::vector<RuleLine>& rules) {
  RuleBox b{INFINITY, -INFINITY, INFINITY, -INFINITY};
  for (const auto& r : rules) {
    b.left = std::fmin(b.left, r.start);
    b.right = std::fmax(b.right, r.end);
    b.bottom = std::fmin(b.bottom, r.position);
    b.top = std::fmax(b.top, r.position);
  }
  return b;
}

std::vector<float> row_keys(const std::vector<TextRow>& rows) {
  std::vector<float> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(r.key);
  return out;
}

std::vector<float> rule_positions(const std::vector<RuleLine>& rules) {
  std::vector<float> out;
  out.reserve(rules.size());
  for (const auto& r : rules) out.push_back(r.position);
  return out;
}

bool rule_touches_box(const RuleLine& v, float left, float right, float bottom, float top) {
  return v.position >= left - kAlong && v.position <= right + kAlong && v.end >= bottom - kAcross &&
         v.start <= top + kAcross;
}

bool vertical_spans_group(const RuleLine& v, const RuleBox& b) {
  return v.position > b.left + kAlong && v.position < b.right - kAlong && v.start <= b.bottom + kAcross &&
         v.end >= b.top - kAcross && v.end - v.start >= 0.8f * (b.top - b.bottom);
}

void sort_unique(std::vector<std::size_t>& v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

PageRules classify_segments(const std::vector<common::PageLine>& segments, std::uint32_t page) {
  PageRules out;
  // TeX draws a column rule as one piece per table row, each shorter than a
  // rule; joined end to end they are the rule the reader sees.
  std::vector<RuleLine> short_vertical;
  for (const auto& s : segments) {
    if (s.page != page) continue;
    ++out.segment_total;
    // An infinite end point would give infinite extents downstream.
    if (!std::isfinite(s.x1) || !std::isfinite(s.y1) || !std::isfinite(s.x2) || !std::isfinite(s.y2)) continue;
    const float dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    if (std::sqrt(dx * dx + dy * dy) < kMinRuleLength) {
      if (std::fabs(dy) > kAxisEpsilon && std::fabs(dx) / std::fabs(dy) <= kMaxSlope)
        short_vertical.push_back({(s.x1 + s.x2) * 0.5f, std::fmin(s.y1, s.y2), std::fmax(s.y1, s.y2)});
      continue;
    }
    if (std::fabs(dx) > kAxisEpsilon && std::fabs(dy) / std::fabs(dx) <= kMaxSlope) {
      out.horizontal.push_back({(s.y1 + s.y2) * 0.5f, std::fmin(s.x1, s.x2), std::fmax(s.x1, s.x2)});
    } else if (std::fabs(dy) > kAxisEpsilon && std::fabs(dx) / std::fabs(dy) <= kMaxSlope) {
      out.vertical.push_back({(s.x1 + s.x2) * 0.5f, std::fmin(s.y1, s.y2), std::fmax(s.y1, s.y2)});
    }
  }
  if (short_vertical.size() > kMaxPageRules) short_vertical.clear();
  for (const auto& r : merge_collinear_rules(short_vertical))
    if (r.end - r.start >= kMinRuleLength) out.vertical.push_back(r);
  if (out.horizontal.size() + out.vertical.size() > kMaxPageRules) {
    log().debug("detect_lines p{}: {} rules exceed the limit of {}, page left alone", page,
                out.horizontal.size() + out.vertical.size(), kMaxPageRules);
    out.horizontal.clear();
    out.vertical.clear();
  }
  return out;
}

std::vector<RuleLine> merge_collinear_rules(const std::vector<RuleLine>& rules) {
  std::vector<RuleLine> sorted = rules;
  std::stable_sort(sorted.begin(), sorted.end(), [](const RuleLine& a, const RuleLine& b) {
    if (total_key(a.position) != total_key(b.position)) return total_less(b.position, a.position);
    return total_less(a.start, b.start);
  });
  std::vector<RuleLine> out;
  std::size_t i = 0;
  while (i < sorted.size()) {
    std::size_t j = i + 1;
    while (j < sorted.size() && std::fabs(sorted[i].position - sorted[j].position) <= kSameLine) ++j;
    std::vector<RuleLine> line(sorted.begin() + static_cast<std::ptrdiff_t>(i),
                               sorted.begin() + static_cast<std::ptrdiff_t>(j));
    std::stable_sort(line.begin(), line.end(), [](const RuleLine& a, const RuleLine& b) { return total_less(a.start, b.start); });
    float sum = 0;
    for (const auto& r : line) sum += r.position;
    const float mean = sum / static_cast<float>(line.size());
    float run_start = line[0].start, run_end = line[0].end;
    for (std::size_t k = 1; k < line.size(); ++k) {
      if (line[k].start <= run_end + kJoinGap) {
        run_end = std::fmax(run_end, line[k].end);
      } else {
        out.push_back({mean, run_start, run_end});
        run_start = line[k].start;
        run_end = line[k].end;
      }
    }
    out.push_back({mean, run_start, run_end});
    i = j;
  }
  sort_rules_by_position_desc(out);
  return out;
}

std::vector<RuleGroup> group_rules_by_extent(const std::vector<RuleLine>& rules) {
  // Groups indexed by the 8-pt cell of their first rule's (start, end): a
  // matching group's cell is this rule's cell or a neighbour, so the scan
  // stays near-linear on pages with 10^5 rules and picks the same group
  // (first qualifying, replaced only by a strictly closer later one).
  std::vector<RuleGroup> groups;
  std::map<std::pair<long long, long long>, std::vector<std::size_t>> index;
  auto cell = [](float v) {
    const float c = std::floor(v / kExtentMatch);
    return std::isfinite(c) ? static_cast<long long>(std::clamp(c, -1e15f, 1e15f)) : 0LL;
  };
  for (const auto& rule : rules) {
    std::optional<std::size_t> best;
    float best_distance = 0;
    const long long cs = cell(rule.start), ce = cell(rule.end);
    std::vector<std::size_t> near;
    for (long long a = cs - 1; a <= cs + 1; ++a)
      for (long long b = ce - 1; b <= ce + 1; ++b)
        if (auto it = index.find({a, b}); it != index.end()) near.insert(near.end(), it->second.begin(), it->second.end());
    std::sort(near.begin(), near.end());
    for (std::size_t gi : near) {
      const RuleLine& g = groups[gi].front();
      const float ds = std::fabs(g.start - rule.start), de = std::fabs(g.end - rule.end);
      if (!(ds <= kExtentMatch && de <= kExtentMatch)) continue;
      const float d = ds + de;
      if (!best || total_less(d, best_distance)) {
        best = gi;
        best_distance = d;
      }
    }
    if (best) {
      groups[*best].push_back(rule);
    } else {
      index[{cs, ce}].push_back(groups.size());
      groups.push_back({rule});
    }
  }
  for (auto& g : groups)
    if (g.size() >= 2) sort_rules_by_position_desc(g);
  return groups;
}

std::vector<RuleGroup> split_rule_stack(const RuleGroup& group, const std::vector<common::TextItem>& items,
                                        std::uint32_t page) {
  if (group.empty()) return {};
  return split_rule_stack(group, ItemsByY(items, page));
}

std::vector<RuleGroup> split_rule_stack(const RuleGroup& group, const ItemsByY& index, bool at_running_text) {
  std::vector<RuleGroup> stacks;
  if (group.empty()) return stacks;
  const auto& items = index.items();
  const std::uint32_t page = index.page();
  // Item order, as the caption test reads them.
  auto band_items = [&](float lo, float hi) { return index.open(lo, hi); };
  const std::size_t n = group.size();
  // Whether the band between rule k - 1 and rule k holds text, and the
  // largest type in it.
  std::vector<bool> has_text(n + 1, false);
  std::vector<float> largest(n + 1, 0.0f);
  for (std::size_t k = 1; k < n; ++k) {
    const RuleLine& a = group[k - 1];
    const RuleLine& b = group[k];
    ItemBand band{page, std::fmin(a.position, b.position), std::fmax(a.position, b.position),
                  std::fmin(a.start, b.start) - kAlong, std::fmax(a.end, b.end) + kAlong};
    for (std::size_t i : band_items(band.low_y, band.high_y))
      if (item_within_band(band, items[i])) {
        has_text[k] = true;
        largest[k] = std::fmax(largest[k], items[i].font_size);
      }
  }
  // A first band in larger type than any band below it holds a title or a
  // heading under a head rule, no table's header.
  float below_first = 0;
  for (std::size_t k = 2; k < n; ++k) below_first = std::fmax(below_first, largest[k]);
  stacks.push_back({group[0]});
  for (std::size_t k = 1; k < n; ++k) {
    const RuleLine& a = group[k - 1];
    const RuleLine& b = group[k];
    const float lo = std::fmin(a.position, b.position), hi = std::fmax(a.position, b.position);
    const float height = hi - lo;
    const auto in_band = band_items(lo, hi);
    // Only a caption over the rules' width cuts: the caption of a table in
    // the next column, beside these rows, is not this stack's.
    std::vector<std::size_t> beside_rules;
    const ItemBand across{page, lo, hi, std::fmin(a.start, b.start) - kAlong, std::fmax(a.end, b.end) + kAlong};
    for (std::size_t i : in_band)
      if (item_within_band(across, items[i])) beside_rules.push_back(i);
    bool cut = starts_table_caption(beside_rules, items);
    if (!cut && at_running_text && k == 1 && n >= 3 && below_first > 0)
      cut = largest[1] > kTitleSizeShare * below_first;
    if (!cut && at_running_text && has_text[k]) {
      const ItemBand band{page, lo, hi, std::fmin(a.start, b.start), std::fmax(a.end, b.end)};
      cut = holds_running_text(band, in_band, items);
    }
    // An empty band between two bands of text, wider than a double rule:
    // one table's bottom rule over the next one's top rule.
    if (!cut && k > 1 && k < n - 1 && height > kDoubleRuleGap && !has_text[k] && has_text[k - 1] && has_text[k + 1])
      cut = true;
    // An empty band at either end of bands that all hold text: a head rule
    // over a table's top rule, a foot rule under its bottom one; neither is
    // the table's.
    if (!cut && at_running_text && n >= 4 && (k == 1 || k == n - 1) && height > kDoubleRuleGap && !has_text[k]) {
      bool rest_filled = true;
      for (std::size_t j = 1; j < n; ++j) rest_filled = rest_filled && (j == k || has_text[j]);
      cut = rest_filled;
    }
    if (!cut && k > 1 && k < n - 1 && height >= kBreakMinHeight) {
      ItemBand band{page, lo, hi, std::fmin(a.start, b.start) - kAlong, std::fmax(a.end, b.end) + kAlong};
      std::vector<float> ys;
      for (std::size_t i : in_band)
        if (item_within_band(band, items[i])) ys.push_back(items[i].y);
      ys.push_back(lo);
      ys.push_back(hi);
      std::sort(ys.begin(), ys.end(), total_less);
      std::vector<float> kept;
      for (float y : ys)
        if (kept.empty() || !(std::fabs(y - kept.back()) <= kBandValueSnap)) kept.push_back(y);
      float max_gap = 0;
      for (std::size_t i = 1; i < kept.size(); ++i) {
        const float g = kept[i] - kept[i - 1];
        if (g > max_gap) max_gap = g;
      }
      cut = max_gap >= std::fmax(0.45f * height, kBreakMinHeight);
    }
    if (cut) stacks.push_back({b});
    else stacks.back().push_back(b);
  }
  return stacks;
}

bool is_evenly_spaced(const std::vector<RuleLine>& rules) {
  if (rules.size() < 5) return false;
  std::vector<float> gaps;
  for (std::size_t i = 0; i + 1 < rules.size(); ++i) gaps.push_back(std::fabs(rules[i].position - rules[i + 1].position));
  float sum = 0;
  for (float g : gaps) sum += g;
  const float mean = sum / static_cast<float>(gaps.size());
  if (!(mean > 0.1f)) return false;
  float sq = 0;
  for (float g : gaps) sq += (g - mean) * (g - mean);
  return std::sqrt(sq / static_cast<float>(gaps.size())) / mean < 0.02f;
}

std::vector<TextRow> group_items_into_rows(const std::vector<common::TextItem>& items, const std::vector<RuleLine>& rules,
                                           std::uint32_t page) {
  return group_items_into_rows(ItemsByY(items, page), rules);
}

std::vector<TextRow> group_items_into_rows(const ItemsByY& index, const std::vector<RuleLine>& rules) {
  const RuleBox b = rule_box(rules);
  const auto& items = index.items();
  std::vector<ItemEntry> picked;
  // A line whose baseline lies above the top rule is outside the stack: the
  // rule stands between it and the rows (a caption set just over a booktabs
  // top rule). Below the bottom rule the slack stays, for text set on it.
  for (std::size_t i : index.closed(b.bottom - kAcross, b.top + kRuleTopSlack)) {
    const auto& it = items[i];
    if (is_text_item(it) && reach(it) >= b.left - kAlong && it.x <= b.right + kAlong) picked.emplace_back(i, &it);
  }
  std::stable_sort(picked.begin(), picked.end(), [](const ItemEntry& a, const ItemEntry& c) {
    if (total_key(a.second->y) != total_key(c.second->y)) return total_less(c.second->y, a.second->y);
    return total_less(a.second->x, c.second->x);
  });
  std::vector<TextRow> rows;
  // A browser centres each cell of a row in the row's height, and a cell
  // whose text carries a raised mark sits lower by a third of the size:
  // the row reach grows with the size beyond the plain 2.5.
  for (const auto& e : picked) {
    const float reach = rows.empty() ? kRowJoin
                                     : std::fmax(kRowJoin, kRowJoinShare * std::fmax(rows.back().entries.front().second->font_size,
                                                                                     e.second->font_size));
    if (!rows.empty() && std::fabs(rows.back().key - e.second->y) <= reach) rows.back().entries.push_back(e);
    else rows.push_back({e.second->y, {e}});
  }
  for (auto& r : rows)
    std::stable_sort(r.entries.begin(), r.entries.end(),
                     [](const ItemEntry& a, const ItemEntry& c) { return total_less(a.second->x, c.second->x); });
  return rows;
}

std::vector<float> column_starts(const std::vector<ItemEntry>& entries) {
  std::vector<std::pair<float, float>> extents;
  for (const auto& e : entries) extents.emplace_back(e.second->x, reach(*e.second));
  std::stable_sort(extents.begin(), extents.end(), [](const auto& a, const auto& b) { return total_less(a.first, b.first); });
  std::vector<float> starts;
  float r = 0;
  for (const auto& [x, right] : extents) {
    if (starts.empty() || x > r + kAlong) {
      starts.push_back(x);
      r = right;
    } else {
      r = std::fmax(r, right);
    }
  }
  return starts;
}

std::optional<std::size_t> nearest_column_start(const common::TextItem& item, const std::vector<float>& starts) {
  std::optional<std::size_t> best;
  float best_d = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const float d = std::fabs(starts[i] - item.x);
    if (!best || total_less(d, best_d)) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

}  // namespace folioscan::tables::detect_lines
