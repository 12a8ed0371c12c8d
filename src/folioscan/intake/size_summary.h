// The document's font-size measures gathered page by page: the size counts
// the body size is read from, and the sizes the document's heading tiers are
// chosen from. A page leaves only its counts and its distinct heading-size
// candidates, so the measures need no item kept past its page and come out
// as the whole-document passes over the same items give them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "folioscan/common/text_item.h"

namespace folioscan::intake {

class SizeSummary {
 public:
  // Counts the items; with `heading_sizes`, also notes their heading-size
  // candidates (every size of an item with letters enough: the body size is
  // not known yet).
  void add(const std::vector<common::TextItem>& items, bool heading_sizes);
  // As `markdown::analysis::font_size_stats` over every item added.
  float body_size() const;
  // As `markdown::analysis::document_heading_tiers` over every item added
  // with heading sizes.
  std::vector<float> heading_tiers(float base) const;

 private:
  std::map<std::int32_t, std::uint64_t> counts_;
  // (page, size) of the items with letters enough, and of the bold ones.
  std::set<std::pair<std::uint32_t, float>> sizes_, bold_sizes_;
};

}  // namespace folioscan::intake
