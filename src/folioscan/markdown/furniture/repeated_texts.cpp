// The repeated-text rule of documents with three or more pages: a text that
// recurs in the margin bands of many pages at a steady height is a running
// header or footer, kept on the first page it appears on and removed from
// every later one. Lines at one height are also compared as one combined
// text, so a header split into a left and a right piece goes as a whole.
#include <algorithm>
#include <cmath>
#include <map>

#include "folioscan/common/float_orderings.h"
#include "folioscan/common/value_lists.h"
#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/furniture/furniture_internal.h"
#include "folioscan/markdown/line_markdown.h"

namespace folioscan::markdown::furniture {
namespace {

// Shorter normalised texts ("Page", "Draft") repeat by nature.
constexpr std::size_t kMinRepeatChars = 10;
constexpr std::uint32_t kMinRepeatPages = 3;
constexpr std::uint64_t kRepeatPagePercent = 30;
// Heights whose spread reaches this share of the page extent are no header.
constexpr double kMaxHeightSpread = 0.05;
constexpr float kMinMeanExtent = 1.0f;

// (page, y x 10 rounded); 64 bits so that the protected neighbours of a
// saturated key do not overflow.
using HeightKey = std::pair<std::uint32_t, std::int64_t>;

HeightKey height_key(const TextLine& line) { return {line.page, common::round_to_i32(line.y * 10.0f)}; }

struct Group {
  HeightKey key;
  std::vector<std::size_t> lines;  // input order
};

}  // namespace

bool has_consistent_position(const std::string& text, const TextHeights& heights, float mean_extent) {
  auto it = heights.find(text);
  if (it == heights.end() || it->second.size() < 2) return true;
  const auto& h = it->second;
  double mean = 0;
  for (float v : h) mean += v;
  mean /= static_cast<double>(h.size());
  double sq = 0;
  for (float v : h) sq += (v - mean) * (v - mean);
  const double sd = std::sqrt(sq / static_cast<double>(h.size()));
  return sd / mean_extent < kMaxHeightSpread;
}

std::unordered_set<std::string> repeated_texts(const TextPages& pages, const TextHeights& heights,
                                               std::uint32_t min_pages, float mean_extent) {
  std::unordered_set<std::string> out;
  for (const auto& [text, seen] : pages) {
    if (seen.size() >= min_pages && !looks_like_list_or_heading(text) &&
        has_consistent_position(text, heights, mean_extent)) {
      out.insert(text);
    }
  }
  return out;
}

void mark_repeated_texts(const std::vector<TextLine>& lines, std::uint32_t last_page,
                         std::unordered_set<std::size_t>& removal) {
  std::vector<std::string> texts;
  texts.reserve(lines.size());
  for (const auto& line : lines) texts.push_back(markdown::line_plain_text(line));

  PagePositions positions;
  std::map<std::uint32_t, std::pair<float, float>> extents;
  for (const auto& line : lines) {
    positions[line.page].push_back(line.y);
    auto [it, fresh] = extents.emplace(line.page, std::pair<float, float>(line.y, line.y));
    if (!fresh) {
      if (line.y < it->second.first) it->second.first = line.y;
      if (line.y > it->second.second) it->second.second = line.y;
    }
  }
  for (auto& [page, ys] : positions) {
    common::sort_f32_asc(ys);
    ys.erase(std::unique(ys.begin(), ys.end(), [](float a, float b) { return a == b; }), ys.end());
  }
  float mean_extent = kMinMeanExtent;
  if (!extents.empty()) {
    mean_extent = common::map_extent_sum(extents, 0.0f) / static_cast<float>(extents.size());
    if (mean_extent < kMinMeanExtent) mean_extent = kMinMeanExtent;
  }

  std::vector<bool> in_band(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) in_band[i] = in_edge_band(lines[i].y, lines[i].page, positions);

  std::map<HeightKey, std::size_t> group_of;
  std::vector<Group> groups;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto [it, fresh] = group_of.emplace(height_key(lines[i]), groups.size());
    if (fresh) groups.push_back(Group{it->first, {}});
    groups[it->second].lines.push_back(i);
  }

  std::set<HeightKey> protected_heights;
  for (const auto& g : groups) {
    for (std::size_t i : g.lines) {
      if (!looks_like_list_or_heading(fonts::text_utils::trim_ws(texts[i]))) continue;
      for (std::int64_t d = -1; d <= 1; ++d) protected_heights.insert({g.key.first, g.key.second + d});
      break;
    }
  }

  TextPages single_pages, group_pages;
  TextHeights single_heights, group_heights;
  std::vector<std::string> normalized(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!in_band[i]) continue;
    normalized[i] = normalize_repeat_text(texts[i]);
    if (looks_like_list_or_heading(fonts::text_utils::trim_ws(texts[i]))) continue;
    const std::string& n = normalized[i];
    if (fonts::text::char_count(n) < kMinRepeatChars || all_chars_equal(n)) continue;
    single_pages[n].insert(lines[i].page);
    single_heights[n].push_back(lines[i].y);
  }
  // The combined text of each multi-line group in the band; `eligible` when
  // it does not read like a list item or heading.
  std::vector<std::optional<HeightGroupText>> group_texts(groups.size());
  std::vector<bool> eligible(groups.size());
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const auto& group = groups[g];
    if (group.lines.size() < 2 || !in_band[group.lines.front()]) continue;
    group_texts[g] = height_group_text(lines, group.lines);
    const HeightGroupText& ht = *group_texts[g];
    eligible[g] = !looks_like_list_or_heading(fonts::text_utils::trim_ws(ht.joined));
    if (!eligible[g] || fonts::text::char_count(ht.normalized) < kMinRepeatChars || all_chars_equal(ht.normalized)) continue;
    group_pages[ht.normalized].insert(group.key.first);
    group_heights[ht.normalized].push_back(lines[group.lines.front()].y);
  }

  const std::uint32_t min_pages = static_cast<std::uint32_t>(
      std::max<std::uint64_t>(kMinRepeatPages, std::uint64_t{last_page} * kRepeatPagePercent / 100));
  const auto single_repeats = repeated_texts(single_pages, single_heights, min_pages, mean_extent);
  const auto group_repeats = repeated_texts(group_pages, group_heights, min_pages, mean_extent);
  if (single_repeats.empty() && group_repeats.empty()) return;

  std::unordered_map<std::string, std::uint32_t> first_page;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!in_band[i] || protected_heights.count(height_key(lines[i]))) continue;
    if (!single_repeats.count(normalized[i])) continue;
    const std::uint32_t first = first_page.emplace(normalized[i], lines[i].page).first->second;
    if (lines[i].page > first) removal.insert(i);
  }

  std::unordered_map<std::string, std::uint32_t> group_first_page;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!group_texts[g] || !group_repeats.count(group_texts[g]->normalized)) continue;
    auto [it, fresh] = group_first_page.emplace(group_texts[g]->normalized, groups[g].key.first);
    if (!fresh) it->second = std::min(it->second, groups[g].key.first);
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    if (!group_texts[g] || !eligible[g] || protected_heights.count(groups[g].key)) continue;
    auto it = group_first_page.find(group_texts[g]->normalized);
    if (it == group_first_page.end() || !(it->second < groups[g].key.first)) continue;
    removal.insert(groups[g].lines.begin(), groups[g].lines.end());
  }

  for (const auto& g : groups) {
    if (protected_heights.count(g.key) || !in_band[g.lines.front()]) continue;
    const bool any = std::any_of(g.lines.begin(), g.lines.end(), [&](std::size_t i) { return removal.count(i) != 0; });
    if (any) removal.insert(g.lines.begin(), g.lines.end());
  }
}

}  // namespace folioscan::markdown::furniture
