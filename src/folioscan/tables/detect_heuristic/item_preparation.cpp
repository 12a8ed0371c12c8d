// The preparation driver: bands, eligibility, runs, figure splits and the
// script and large-neighbour flags of the final items.
#include "folioscan/tables/detect_heuristic/item_preparation.h"

#include <unordered_set>

#include "folioscan/tables/candidate_flags.h"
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
std::unordered_set<std::size_t> kept_apart_items(const std::vector<common::TextItem>& items,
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

PreparedItems prepare_items(const std::vector<common::TextItem>& items, float base, float text_width) {
  const auto bands = struck_bands(items, text_width);
  const auto columns = band_columns(bands);
  const auto input_eligible =
      item_line_flags(items, [&](const common::TextItem& it) { return item_line_test(it, bands, columns); });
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
  out.eligible = groups_fully_flagged(out.merged_of, out.inputs_of_merged, input_eligible);
  out.script = larger_font_flags(out.items, index, 0.0f, nearby_larger_font_check);
  out.large_neighbour = larger_font_flags(out.items, index, large_min, nearby_larger_font_check);
  return out;
}

}  // namespace folioscan::tables::detect_heuristic
