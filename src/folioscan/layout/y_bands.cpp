// Y-band layout of a page.
#include "folioscan/layout/y_bands.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"
#include "folioscan/extractor/item_text_utils.h"
#include "folioscan/layout/column_detection.h"
#include "folioscan/layout/item_measures.h"
#include "folioscan/layout/layout_log.h"
#include "folioscan/layout/layout_routines.h"
#include "folioscan/layout/multi_column.h"
#include "folioscan/layout/single_column.h"

namespace folioscan::layout {
namespace {

constexpr std::size_t kMinExtents = 10;
constexpr float kMinLeadingStep = 1.0f;
constexpr float kDefaultLeading = 12.0f;
constexpr float kCutLeadings = 1.4f;
constexpr float kMinCut = 14.0f;
constexpr float kGutterAgreement = 25.0f;
// A cut this many leadings tall (and at least kMinFloatRoom) between two
// bands of columns is the room of a float across the page.
constexpr float kFloatRoomLeadings = 4.0f;
constexpr float kMinFloatRoom = 40.0f;
// Columns whose last lines lie within this many leadings end together.
constexpr float kEndTogetherLeadings = 2.0f;
// Balanced columns leave at most this many rows below a float across the
// page in one column (widows and orphans keep fewer from being split);
// items this close in y stand in one row.
constexpr std::size_t kMaxTrailingRows = 3;
// A figure's caption under its labels runs over at most this many rows.
constexpr std::size_t kMaxCaptionRows = 2;
// Their type is at least this share of the columns' size.
constexpr float kTrailingSizeShare = 0.9f;
constexpr float kTrailingRowSlack = 3.0f;
// An item crosses a gutter when it reaches this far past it on both sides.
constexpr float kGutterCrossing = 5.0f;
// A float's caption stands within this many leadings of its room.
constexpr float kCaptionReachLeadings = 3.0f;
constexpr float kInf = std::numeric_limits<float>::infinity();
// A figure's label holds at most this many words; an axis this many labels.
constexpr std::size_t kMaxLabelWords = 2;
constexpr std::size_t kMinLabelRun = 3;
constexpr float kLabelCutLeadings = 0.5f;

struct Extent {
  float top, bottom;
  bool label = false;
  float left = 0, right = 0;
};
struct Cut {
  float upper, lower;
};

float extent_height(const common::TextItem& it) {
  float h = it.rotation == 0 ? it.height : it.font_size;
  if (std::isnan(h)) h = 0;
  return std::max(h, 0.0f);
}

bool gutters_agree(const std::vector<ColumnSpan>& a, const std::vector<ColumnSpan>& c) {
  for (std::size_t k = 1; k < a.size(); ++k) {
    const float ga = (a[k - 1].second + a[k].first) / 2, gc = (c[k - 1].second + c[k].first) / 2;
    if (!(std::fabs(ga - gc) <= kGutterAgreement)) return false;
  }
  return true;
}

bool crosses_gutter(const common::TextItem& it, const std::vector<ColumnSpan>& columns) {
  const float right = it.x + extractor::effective_item_width(it);
  for (std::size_t k = 1; k < columns.size(); ++k) {
    const float gutter = (columns[k - 1].second + columns[k].first) / 2;
    if (it.x < gutter - kGutterCrossing && right > gutter + kGutterCrossing) return true;
  }
  return false;
}

// A band without columns whose text runs across the gutter of the columns
// above it, with columns again below it: a caption, a table or a heading
// set across the page between two runs of columns. Bands parted only by a
// clear gutter count as bands without columns.
bool spanning_between_columns(const std::vector<YBand>& bands, const std::vector<ItemRefs>& refs,
                              const std::vector<bool>& few_items_band) {
  const std::vector<ColumnSpan>* above = nullptr;
  bool spanning = false;
  for (std::size_t k = 0; k < bands.size(); ++k) {
    if (bands[k].columns.size() >= 2 && !few_items_band[k]) {
      if (spanning) return true;
      above = &bands[k].columns;
      continue;
    }
    if (above && std::any_of(refs[k].begin(), refs[k].end(),
                             [&](const common::TextItem* it) { return crosses_gutter(*it, *above); }))
      spanning = true;
  }
  return false;
}

// The median step between a column's rows; 0 for fewer than two rows.
float row_step(std::vector<float> ys) {
  common::sort_f32_desc(ys);
  std::vector<float> steps;
  for (std::size_t i = 1; i < ys.size(); ++i)
    if (ys[i - 1] - ys[i] > kTrailingRowSlack) steps.push_back(ys[i - 1] - ys[i]);
  if (steps.empty()) return 0;
  common::sort_f32_asc(steps);
  return steps[steps.size() / 2];
}

// Every column's text ends (or, with `at_top`, starts) within a few line
// spacings of the others': columns balanced above a float across the page,
// or starting together below it. A caption across the gutter is no column's
// text. The spacing is the columns' own: the page's leading halves where the
// rows of two columns stand offset.
bool columns_meet_at_edge(const std::vector<ColumnSpan>& columns, const ItemRefs& items, float leading, bool at_top) {
  if (columns.empty()) return false;
  const float none = at_top ? -kInf : kInf;
  std::vector<float> edge(columns.size(), none);
  std::vector<std::vector<float>> ys(columns.size());
  for (const common::TextItem* it : items) {
    if (crosses_gutter(*it, columns)) continue;
    const float mid = item_mid(*it);
    for (std::size_t k = 0; k < columns.size(); ++k)
      if (mid >= columns[k].first && mid <= columns[k].second) {
        edge[k] = at_top ? std::max(edge[k], it->y) : std::min(edge[k], it->y);
        ys[k].push_back(it->y);
        break;
      }
  }
  float spacing = leading;
  for (auto& column : ys) spacing = std::max(spacing, row_step(std::move(column)));
  const auto [lo, hi] = std::minmax_element(edge.begin(), edge.end());
  return std::isfinite(*hi) && std::isfinite(*lo) && *hi - *lo <= kEndTogetherLeadings * spacing;
}

bool columns_end_together(const std::vector<ColumnSpan>& columns, const ItemRefs& items, float leading) {
  return columns_meet_at_edge(columns, items, leading, false);
}

// The median type size of the items; NaN when none has one.
float median_size(const ItemRefs& items) {
  std::vector<float> sizes;
  for (const common::TextItem* it : items)
    if (std::isfinite(it->font_size)) sizes.push_back(it->font_size);
  if (sizes.empty()) return std::numeric_limits<float>::quiet_NaN();
  common::sort_f32_asc(sizes);
  return sizes[sizes.size() / 2];
}

// A short label (a figure's axis value or legend word) in type smaller than
// the page's.
bool is_small_label(const common::TextItem& it, float page_size) {
  if (!(it.font_size < kTrailingSizeShare * page_size)) return false;
  WordCounts counts;
  counts.add(it.text);
  return counts.words <= kMaxLabelWords;
}

// The range [lo, hi] reaches over every gutter between the columns: a
// figure across the page. Labels over one gutter only belong to a figure
// wider than its column, and the columns it does not reach run on beside it.
bool spans_every_gutter(float lo, float hi, const std::vector<ColumnSpan>& columns) {
  if (columns.size() < 2) return false;
  const float first = (columns[0].second + columns[1].first) / 2;
  const float last = (columns[columns.size() - 2].second + columns.back().first) / 2;
  return lo < first && hi > last;
}

// Every column holds text in the type of the columns above (`body_size`):
// a column of notes in smaller type under the room of a table set in the
// other column does not show that the room runs across the page.
bool columns_hold_body_type(const std::vector<ColumnSpan>& columns, const ItemRefs& band, float body_size) {
  if (!std::isfinite(body_size)) return true;
  return std::all_of(columns.begin(), columns.end(), [&](const ColumnSpan& c) {
    return std::any_of(band.begin(), band.end(), [&](const common::TextItem* it) {
      const float mid = item_mid(*it);
      return mid >= c.first && mid <= c.second && !crosses_gutter(*it, columns) &&
             it->font_size >= kTrailingSizeShare * body_size;
    });
  });
}

// A band of a float's own text: a chart's labels in type smaller than the
// columns', its caption across their gutter. Such bands fill the room of a
// figure across the page, so the white alone is no measure of it.
bool float_labels_band(const ItemRefs& band, const std::vector<ColumnSpan>& columns, float body_size) {
  return !band.empty() && std::all_of(band.begin(), band.end(), [&](const common::TextItem* it) {
    return crosses_gutter(*it, columns) || it->font_size < kTrailingSizeShare * body_size;
  });
}

// A line across the columns' gutter at the room's edge, within a few
// leadings of it: the caption of a float set across the page.
bool caption_across_room(const std::vector<ColumnSpan>& columns, const ItemRefs& above, const ItemRefs& below,
                         const Cut& cut, float leading) {
  const float reach = kCaptionReachLeadings * leading;
  auto near_edge = [&](const ItemRefs& band, float edge, float sign) {
    return std::any_of(band.begin(), band.end(), [&](const common::TextItem* it) {
      return sign * (it->y - edge) <= reach && crosses_gutter(*it, columns);
    });
  };
  return near_edge(above, cut.upper, 1.0f) || near_edge(below, cut.lower, -1.0f);
}

// The rows the heights `ys` stand on, heights within kTrailingRowSlack of
// each other one row.
std::size_t row_count(std::vector<float> ys) {
  common::sort_f32_desc(ys);
  std::size_t rows = 0;
  for (std::size_t i = 0; i < ys.size(); ++i) rows += i == 0 || ys[i - 1] - ys[i] > kTrailingRowSlack;
  return rows;
}

// A band under a figure's labels holding its caption: besides the labels,
// at most kMaxCaptionRows rows in the columns' type. A caption centred
// under a figure across three columns stands inside the middle one.
bool caption_band(const ItemRefs& band, const std::vector<ColumnSpan>& columns, float body_size) {
  std::vector<float> ys;
  for (const common::TextItem* it : band)
    if (!crosses_gutter(*it, columns) && !(it->font_size < kTrailingSizeShare * body_size)) ys.push_back(it->y);
  const std::size_t rows = row_count(std::move(ys));
  return rows <= kMaxCaptionRows;
}

// The bands from `first` on hold the text below a float across the page,
// set in the type of the columns above (`body_size`; footnotes under short
// columns are smaller): at most kMaxTrailingRows rows within the columns
// (captions across the gutter aside), the few last lines that balanced
// columns leave, or, below a float shown across the page (`float_across`:
// its labels or caption cross the gutter), lines in the first column alone
// with the others white beside them, as columns filled in turn leave the
// text after the float. Not a column going on under a float set in it: white
// alone does not show that the float crosses the gutter, for a short column
// beside a table in the first leaves white there too.
bool last_lines_in_a_column(const std::vector<ColumnSpan>& columns, const std::vector<ItemRefs>& band_refs,
                            std::size_t first, float body_size, bool float_across) {
  if (!std::isfinite(body_size) || columns.size() < 2) return false;
  std::vector<float> ys;
  bool first_column_only = true;
  for (std::size_t k = first; k < band_refs.size(); ++k)
    for (const common::TextItem* it : band_refs[k]) {
      if (crosses_gutter(*it, columns)) continue;
      if (!(it->font_size >= kTrailingSizeShare * body_size)) return false;
      first_column_only = first_column_only && item_mid(*it) < columns[0].second;
      ys.push_back(it->y);
    }
  const std::size_t rows = row_count(std::move(ys));
  return rows > 0 && (rows <= kMaxTrailingRows || (float_across && first_column_only));
}

}  // namespace

std::optional<std::vector<TextLine>> layout_y_bands(std::uint32_t page, const std::vector<common::TextItem>& page_items,
                                                    const ItemRefs& body_items,
                                                    const std::vector<ColumnSpan>& page_columns,
                                                    float word_gap_ratio, bool rtl_page, bool floats_only) {
  for (const auto& it : page_items)
    if (!std::isfinite(it.y)) return std::nullopt;
  ItemRefs refs;
  for (const common::TextItem* it : body_items)
    if (it->kind != common::TextItemKind::Image) refs.push_back(it);
  const float content = item_extent(refs).text_width;
  if (!std::isfinite(content)) return std::nullopt;
  std::vector<Extent> ext;
  const float page_size = median_size(refs);
  for (const common::TextItem* it : refs) {
    if (!(extractor::effective_item_width(*it) <= kNarrowItemShare * content) || !std::isfinite(it->y)) continue;
    const float top = it->y + extent_height(*it);
    if (std::isfinite(top))
      ext.push_back({top, it->y, is_small_label(*it, page_size), it->x, it->x + extractor::effective_item_width(*it)});
  }
  if (ext.size() < kMinExtents) return std::nullopt;
  common::stable_sort(ext, [](const Extent& a, const Extent& b) { return common::total_greater(a.top, b.top); });
  std::vector<float> bottoms;
  for (const auto& e : ext) bottoms.push_back(e.bottom);
  common::sort_f32_desc(bottoms);
  std::vector<float> steps;
  for (std::size_t i = 1; i < bottoms.size(); ++i)
    if (bottoms[i - 1] - bottoms[i] > kMinLeadingStep) steps.push_back(bottoms[i - 1] - bottoms[i]);
  common::sort_f32_asc(steps);
  const float leading = steps.empty() ? kDefaultLeading : steps[steps.size() / 2];
  const float threshold = std::max(kCutLeadings * leading, kMinCut);
  std::vector<Cut> cuts;
  // A chart's labels in small type, spaced up its axis closer than a cut,
  // fill the room of a figure across the page: a run of them with nothing
  // else among them, reaching over every gutter of the page, is a band of its
  // own wherever white wider than the space between rows parts it from
  // the text.
  std::vector<bool> label_run(ext.size(), false);
  for (std::size_t i = 0; i < ext.size();) {
    std::size_t e = i;
    float lo = kInf, hi = -kInf;
    for (; e < ext.size() && ext[e].label == ext[i].label; ++e) {
      lo = std::min(lo, ext[e].left);
      hi = std::max(hi, ext[e].right);
    }
    const bool across = ext[i].label && e - i >= kMinLabelRun && spans_every_gutter(lo, hi, page_columns);
    for (std::size_t k = i; k < e; ++k) label_run[k] = across;
    i = e;
  }
  float cluster_bottom = ext.front().bottom, largest_rejected = 0;
  for (std::size_t i = 1; i < ext.size(); ++i) {
    const float gap = cluster_bottom - ext[i].top;
    const bool label_edge = ext[i].label != ext[i - 1].label && (label_run[i] || label_run[i - 1]) &&
                            gap >= kLabelCutLeadings * leading;
    if (gap >= threshold || label_edge) {
      cuts.push_back({cluster_bottom, ext[i].top});
      cluster_bottom = ext[i].bottom;
    } else {
      largest_rejected = std::max(largest_rejected, gap);
      cluster_bottom = std::min(cluster_bottom, ext[i].bottom);
    }
  }
  auto& log = layout::log::layout();
  log.trace("y-bands: {} intervals, leading {:.1f}, threshold {:.1f}, {} cuts, largest rejected gap {:.1f}", ext.size(),
            leading, threshold, cuts.size(), largest_rejected);
  if (cuts.empty()) return std::nullopt;

  std::vector<YBand> bands;
  std::vector<ItemRefs> band_refs;
  // Bands whose columns only a clear gutter shows: read down those columns
  // with the bands beside, but too short to tell a float's room.
  std::vector<bool> few_items_band;
  float top = kInf;
  for (std::size_t k = 0; k <= cuts.size(); ++k) {
    const float bottom = k < cuts.size() ? (cuts[k].upper + cuts[k].lower) / 2 : -kInf;
    YBand b;
    b.top = top;
    b.bottom = bottom;
    ItemRefs in;
    for (const common::TextItem* it : body_items)
      if (bottom < it->y && it->y <= top) in.push_back(it);
    auto cols = detect_columns(in, page, floats_only);
    const auto like_page = [&](const std::vector<ColumnSpan>& c) {
      return c.size() >= 2 && c.size() == page_columns.size() && gutters_agree(c, page_columns);
    };
    // A band of too few items for the histogram's tests (a heading row and
    // the first lines of the other column above a float set in it) is
    // parted by a clear gutter at the page's own.
    bool few = false;
    if (cols.size() < 2 && page_columns.size() >= 2)
      if (auto parted = detect_layout_columns(in, page, floats_only); like_page(parted)) {
        cols = std::move(parted);
        few = true;
      }
    // A band too short for the prose test keeps the page's columns when its
    // own gutters are the page's: a short column is still a column.
    const bool page_like = like_page(cols);
    if (cols.size() >= 2 && (page_like || columns_have_prose(cols, in))) b.columns = std::move(cols);
    b.anchor_columns = b.columns;
    few_items_band.push_back(few && b.columns.size() >= 2);
    bands.push_back(std::move(b));
    band_refs.push_back(std::move(in));
    top = bottom;
  }
  const std::size_t n = page_columns.size();
  const bool differs = std::any_of(bands.begin(), bands.end(), [&](const YBand& b) {
    return b.columns.size() >= 2 && b.columns.size() != std::max<std::size_t>(n, 1);
  });
  // A white stretch across every column, taller than a few lines, is the
  // room of a float set across the page (its items may be gone to a table):
  // the columns above it are read before those below.
  const float float_room = std::max(kFloatRoomLeadings * leading, kMinFloatRoom);
  std::vector<bool> float_cut(cuts.size());
  // Below balanced columns, a band without columns of its own is the text
  // that follows the float, set in the page's columns as the columns above.
  std::vector<bool> text_after_float(cuts.size());
  bool any_float_cut = false;
  const auto parted = [&](std::size_t k) { return bands[k].columns.size() >= 2 && !few_items_band[k]; };
  for (std::size_t k = 0; k < cuts.size(); ++k) {
    const bool room = cuts[k].upper - cuts[k].lower >= float_room && parted(k);
    const float body_size = median_size(band_refs[k]);
    const bool ends_together = parted(k) && columns_end_together(bands[k].columns, band_refs[k], leading);
    // A later cut may already be marked, below a figure's labels.
    // A float across the page stops every column at its top or lets every
    // column go on at its foot; floats set in the columns at other heights
    // leave white across the page where they overlap, but the columns end
    // and start apart around it.
    float_cut[k] = float_cut[k] ||
                   (room && parted(k + 1) && columns_hold_body_type(bands[k + 1].columns, band_refs[k + 1], body_size) &&
                    (ends_together || columns_meet_at_edge(bands[k + 1].columns, band_refs[k + 1], leading, true)));
    text_after_float[k] = text_after_float[k] ||
                          (room && !float_cut[k] && ends_together &&
                           last_lines_in_a_column(bands[k].columns, band_refs, k + 1, body_size,
                                                  caption_across_room(bands[k].columns, band_refs[k],
                                                                      band_refs[k + 1], cuts[k], leading)));
    // A figure's labels between the columns and the text below: the room
    // runs from the columns' foot to that text, the labels read between.
    if (!room && parted(k) && !float_cut[k] && !text_after_float[k]) {
      std::size_t j = k + 1;
      while (j + 1 < bands.size() && !parted(j) &&
             float_labels_band(band_refs[j], bands[k].columns, body_size))
        ++j;
      const bool labels_room = j > k + 1 && cuts[k].upper - cuts[j - 1].lower >= float_room && ends_together;
      if (labels_room && !parted(j) && last_lines_in_a_column(bands[k].columns, band_refs, j, body_size, true)) {
        text_after_float[j - 1] = true;
        float_cut[j - 1] = true;
      }
      // The same columns below the labels and the caption: the figure is
      // set across the page between them, and the columns above are read
      // before those below.
      std::size_t after = j;
      if (after < bands.size() && !parted(after) && caption_band(band_refs[after], bands[k].columns, body_size))
        ++after;
      if (labels_room && after < bands.size() && parted(after) &&
          bands[after].columns.size() == bands[k].columns.size() &&
          gutters_agree(bands[after].columns, bands[k].columns))
        float_cut[after - 1] = true;
    }
    float_cut[k] = float_cut[k] || text_after_float[k];
    any_float_cut = any_float_cut || float_cut[k];
    log.trace("y-bands: cut {:.1f}..{:.1f} between bands of {} and {} columns{}", cuts[k].upper, cuts[k].lower,
              bands[k].columns.size(), bands[k + 1].columns.size(), float_cut[k] ? ", a float's room" : "");
  }
  if (!any_float_cut && !spanning_between_columns(bands, band_refs, few_items_band) && (!differs || floats_only))
    return std::nullopt;

  std::vector<float> heights = non_image_item_ys(page_items);
  common::sort_f32_desc(heights);
  std::vector<YBand> merged;
  std::vector<bool> merged_after_float;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    if (i > 0) {
      YBand& last = merged.back();
      const Cut& cut = cuts[i - 1];
      const auto& a = last.anchor_columns;
      const auto& c = bands[i].columns;
      // The greatest height below the cut's upper value, if any.
      auto below = std::upper_bound(heights.begin(), heights.end(), cut.upper,
                                    [](float v, float h) { return common::total_greater(v, h); });
      const bool clear = below == heights.end() || !(*below > cut.lower);
      if (a.size() >= 2 && a.size() == c.size() && gutters_agree(a, c) && clear && !float_cut[i - 1]) {
        last.bottom = bands[i].bottom;
        for (std::size_t k = 0; k < last.columns.size(); ++k) {
          last.columns[k].first = std::min(last.columns[k].first, c[k].first);
          last.columns[k].second = std::max(last.columns[k].second, c[k].second);
        }
        continue;
      }
    }
    merged.push_back(std::move(bands[i]));
    // Every band below such a cut holds the text after the float (its
    // caption, then the last lines), read down the columns.
    merged_after_float.push_back(i > 0 && (text_after_float[i - 1] || merged_after_float.back()));
  }
  std::size_t multi = 0;
  for (const auto& b : merged) multi += b.columns.size() >= 2;
  log.debug("page {}: banded layout: {} bands ({} multi-column)", page, merged.size(), multi);

  std::vector<std::vector<common::TextItem>> band_items(merged.size());
  for (const auto& it : page_items) {
    std::size_t idx = 0;
    for (const auto& b : merged) idx += b.bottom >= it.y;
    band_items[std::min(idx, merged.size() - 1)].push_back(it);
  }
  std::vector<TextLine> out;
  for (std::size_t k = 0; k < merged.size(); ++k) {
    if (band_items[k].empty()) continue;
    std::vector<TextLine> lines;
    if (merged[k].columns.size() >= 2)
      lines = group_multi_column(std::move(band_items[k]), merged[k].columns, word_gap_ratio, page, true, rtl_page);
    else if (n >= 2)
      lines = group_multi_column(std::move(band_items[k]), page_columns, word_gap_ratio, page, merged_after_float[k],
                                 rtl_page);
    else
      lines = group_single_column(std::move(band_items[k]), word_gap_ratio, rtl_page);
    for (auto& l : lines) out.push_back(std::move(l));
  }
  return out;
}

}  // namespace folioscan::layout
