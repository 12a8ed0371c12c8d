// The banded page layout, the layout stage's entry: the text items of one or
// more pages become one list of lines, page by page in ascending order, each
// page laid out as a region graph around images, in y-bands, or whole.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "folioscan/layout/text_line.h"

namespace folioscan::layout {

using PageRatios = std::map<std::uint32_t, float>;
using PageSet = std::set<std::uint32_t>;
using PageBoxes = std::map<std::uint32_t, std::vector<Box>>;

// A page without a word-gap ratio gets this one.
inline constexpr float kDefaultPageWordGapRatio = 0.1f;

std::vector<TextLine> group_banded_layout(std::vector<common::TextItem> items, const PageRatios& word_gap_ratios,
                                          const PageSet& no_xy_cut_pages, const PageBoxes& chart_regions,
                                          const PageBoxes& image_regions, bool strip_page_numbers);
// Without image regions and without page-number stripping.
std::vector<TextLine> run_banded_layout(std::vector<common::TextItem> items, const PageRatios& word_gap_ratios,
                                        const PageSet& no_xy_cut_pages, const PageBoxes& chart_regions);
// Without chart and image regions, page numbers stripped.
std::vector<TextLine> run_banded_layout_stripped(std::vector<common::TextItem> items, const PageRatios& word_gap_ratios,
                                                 const PageSet& no_xy_cut_pages);

// The page's items around a two-column band: above it, its left and right
// columns (right first when the columns read right to left), below it.
// Empty regions are left out.
std::vector<RegionNode> split_image_anchored_regions(std::vector<common::TextItem> page_items, float split, float bottom,
                                                     float top);

// More right-to-left letters than other letters (CJK counts for neither).
bool is_rtl_dominant(const std::vector<common::TextItem>& items);
bool is_rtl_dominant(const std::vector<common::TextItem>& first, const std::vector<common::TextItem>& second);

}  // namespace folioscan::layout
