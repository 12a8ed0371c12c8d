// Two projections of the extraction step: groups of item indices turned into
// groups of item references, and the first fields of reordered records.
#pragma once

#include <cstddef>
#include <vector>

#include "folioscan/extractor/text_item.h"

namespace folioscan::extractor {

// References to the items at `indices`, in index order; every index lies
// inside `items` (the indices come from groupings of that same list).
inline std::vector<const TextItem*> item_refs_from_indices(const std::vector<std::size_t>& indices,
                                                           const std::vector<TextItem>& items) {
  std::vector<const TextItem*> out;
  out.reserve(indices.size());
  for (const std::size_t i : indices) out.push_back(&items[i]);
  return out;
}

// The first field of each record, in order.
template <typename Record>
auto first_words(const std::vector<Record>& records) {
  std::vector<decltype(records.front().first)> out;
  out.reserve(records.size());
  for (const auto& r : records) out.push_back(r.first);
  return out;
}

}  // namespace folioscan::extractor
