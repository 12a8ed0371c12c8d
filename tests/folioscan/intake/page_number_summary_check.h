// The page-number analysis and the size measures from page summaries, run
// as the converter runs them page by page, checked against the passes over
// the whole document list.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "folioscan/intake/page_number_summary.h"
#include "folioscan/intake/size_summary.h"
#include "folioscan/layout/page_numbers.h"
#include "folioscan/markdown/analysis/font_size_stats.h"
#include "folioscan/markdown/heading/heading.h"

namespace folioscan::intake {

// Flattens each item to the fields compared here, so that one EXPECT_EQ covers count, order and
// values; the floats must match exactly.
inline auto all_fields(const std::vector<common::TextItem>& items) {
  std::vector<std::tuple<std::string, float, float, float, std::uint32_t, float, bool>> out;
  for (const auto& it : items) out.emplace_back(it.text, it.x, it.y, it.width, it.page, it.font_size, it.bold);
  return out;
}

struct Summarised {
  std::vector<bool> mask;                  // one flag per item of the document list
  std::vector<common::TextItem> stripped;  // the list without furniture
  std::set<std::uint32_t> pages_with_numbers;
  float body = 0;
  std::vector<float> tiers;
};

// The document list as the converter meets it page by page: each page's own
// items, then its fields (the list's items from `first_field` on).
inline Summarised summarise(const std::vector<common::TextItem>& items, std::size_t first_field,
                            std::uint32_t page_count, const layout::PageBands& bands = {}) {
  // Both maps hold document indices in ascending order per page. With first_field 10, item 12 on
  // page 2 goes to fields[2] and later gets place 2, its index among the fields of the whole
  // document.
  std::map<std::uint32_t, std::vector<std::size_t>> own, fields;
  for (std::size_t i = 0; i < items.size(); ++i) (i < first_field ? own : fields)[items[i].page].push_back(i);
  std::set<std::uint32_t> pages;
  for (const auto& it : items) pages.insert(it.page);
  PageNumberSummary summary(page_count);
  SizeSummary sizes;
  std::map<std::uint32_t, std::vector<std::size_t>> positions;  // page -> document indices
  for (const std::uint32_t p : pages) {
    std::vector<common::TextItem> page_items;
    std::vector<std::size_t> places;
    // positions[p] must grow in step with page_items: the verdict names items by their index
    // within the page, and this list turns that index back into a document index.
    for (std::size_t i : own[p]) page_items.push_back(items[i]), positions[p].push_back(i);
    for (std::size_t i : fields[p]) {
      page_items.push_back(items[i]);
      positions[p].push_back(i);
      places.push_back(i - first_field);
    }
    // Flagged items are held back from the sizes, since whether they stay is not settled until
    // finish(); those that do come back in verdict.remaining and are added then, so that each
    // staying item is measured once.
    const auto kept = summary.add_page(p, page_items, own[p].size(), places, layout::bands_of(bands, p));
    std::vector<common::TextItem> rest;
    for (std::size_t k = 0; k < page_items.size(); ++k)
      if (!kept[k]) rest.push_back(page_items[k]);
    sizes.add(rest, true);
  }
  const NumberingVerdict verdict = std::move(summary).finish();
  sizes.add(verdict.remaining, true);
  Summarised out;
  out.pages_with_numbers = verdict.pages_with_numbers;
  out.mask.assign(items.size(), false);
  // These point into verdict, which therefore has to outlive the loop that rebuilds the list.
  std::vector<const TrimmedLine*> trimmed(items.size(), nullptr);
  for (const auto& [page, furniture] : verdict.pages) {
    for (std::size_t at : furniture.removed) out.mask[positions[page][at]] = true;
    for (const auto& line : furniture.trimmed) trimmed[positions[page][line.at]] = &line;
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Removal wins over trimming. A trimmed item keeps its place in the list and takes new text, x
    // and width; its other fields are unchanged.
    if (out.mask[i]) continue;
    out.stripped.push_back(items[i]);
    if (trimmed[i]) {
      out.stripped.back().text = trimmed[i]->text;
      out.stripped.back().x = trimmed[i]->x;
      out.stripped.back().width = trimmed[i]->width;
    }
  }
  out.body = sizes.body_size();
  // The tiers are taken relative to the body size, so both are read only after the last add.
  out.tiers = sizes.heading_tiers(out.body);
  return out;
}

inline void expect_as_whole_list(const std::vector<common::TextItem>& items, std::size_t first_field,
                                 std::uint32_t page_count, const layout::PageBands& bands = {}) {
  const auto expected = layout::group_page_items(items, page_count, bands);
  const Summarised got = summarise(items, first_field, page_count, bands);
  EXPECT_EQ(got.mask, expected.number_mask);
  EXPECT_EQ(all_fields(got.stripped), all_fields(expected.items));
  EXPECT_EQ(got.pages_with_numbers, expected.pages_with_numbers);
  // The body size is taken from the list already stripped, as summarise() does, because furniture
  // left in would be measured too.
  const float body = markdown::analysis::font_size_stats(expected.items).body_size;
  EXPECT_EQ(got.body, body);
  EXPECT_EQ(got.tiers, markdown::analysis::document_heading_tiers(expected.items, body));
}

}  // namespace folioscan::intake
