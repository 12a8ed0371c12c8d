// The preparation driver: bands, eligibility, runs, figure splits and the
// script and large-neighbour flags of the final items.
#include "folioscan/tables/detect_heuristic/item_preparation.h"

#include <unordered_set>

#include "folioscan/tables/detect_heuristic/item_runs.h"

namespace folioscan::tables::detect_heuristic {
namespace {

// A neighbour this many body sizes large makes an item a large-neighbour one.
constexpr float kLargeNeighbourFactor = 1.15f;

std::vector<std::vector<Span>> band_columns(const std::vector<StruckBand>& bands) {
  std::vector<std::vector<Span>> out;
  out.reserve(bands.size());
  for (const auto& b : bands) out.push_back(b.underline_columns);
  return out;
}

// Underlined items standing in a band's underlined column: a run may not
// join them to items of other marking.
std::unordered_set<std::size_t> kept_apart_items(const std::vector<TextItem>& items,
                                                 const std::vector<StruckBand>& bands) {
  std::unordered_set<std::size_t> out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    if (!it.underline) continue;
    const auto* b = band_at_height(bands, it.y);
    if (b && item_overlaps_spans(it, b->spans) && x_in_intervals(it, b->underline_columns)) out.insert(i);
  }
  return out;
}

}  // namespace

PreparedItems prepare_items(const std::vector<TextItem>& items, float base, float text_width) {
  const auto bands = struck_bands(items, text_width);
  const auto columns = band_columns(bands);
  std::vector<std::uint8_t> input_eligible(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) input_eligible[i] = item_line_test(items[i], bands, columns) ? 1 : 0;
  const auto kept_apart = kept_apart_items(items, bands);

  auto merged = merge_runs(item_rows(items), kept_apart);

  PreparedItems out;
  out.inputs_of_merged.reserve(merged.size());
  out.items.reserve(merged.size());
  out.merged_of.reserve(merged.size());
  for (std::size_t m = 0; m < merged.size(); ++m) {
    if (auto pieces = split_numeric_run(merged[m].item)) {
      for (auto& p : *pieces) {
        out.items.push_back(std::move(p));
        out.merged_of.push_back(m);
      }
    } else {
      out.items.push_back(std::move(merged[m].item));
      out.merged_of.push_back(m);
    }
    out.inputs_of_merged.push_back(std::move(merged[m].inputs));
  }

  const auto index = build_size_index(out.items);
  const float large_min = kLargeNeighbourFactor * base;
  const std::size_t n = out.items.size();
  out.eligible.resize(n);
  out.script.resize(n);
  out.large_neighbour.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    bool ok = true;
    for (std::size_t input : out.inputs_of_merged[out.merged_of[i]]) ok = ok && input_eligible[input] != 0;
    out.eligible[i] = ok ? 1 : 0;
    out.script[i] = nearby_larger_font_check(index, out.items[i], 0.0f) ? 1 : 0;
    out.large_neighbour[i] = nearby_larger_font_check(index, out.items[i], large_min) ? 1 : 0;
  }
  return out;
}

}  // namespace folioscan::tables::detect_heuristic
