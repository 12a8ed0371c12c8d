// Small gathering routines over item lists.
#include "folioscan/extractor/item_routines.h"

#include <limits>

namespace folioscan::extractor {

// Turns groupings of item positions into lines, texts, shifted indices and page numbers, each in a
// single pass over its input. The lines hold pointers into the caller's item list, so that list
// must outlive them and must not reallocate meanwhile.
std::vector<ItemLine> item_lines_from_groups(const std::vector<std::vector<std::size_t>>& groups,
                                             const std::vector<common::TextItem>& items) {
  std::vector<ItemLine> out;
  out.reserve(groups.size());
  for (const auto& group : groups) {
    ItemLine line;
    // at() throws for an empty group or a first position past the list; the later positions are
    // read unchecked.
    const common::TextItem& first = items.at(group.at(0));
    line.page = first.page;
    line.y = first.y;
    line.items.reserve(group.size());
    for (std::size_t i : group) line.items.push_back(&items[i]);
    out.push_back(std::move(line));
  }
  return out;
}

std::vector<std::string> line_texts(std::vector<std::pair<std::size_t, std::string>> runs,
                                    const std::vector<const common::TextItem*>& items, bool use_run_texts) {
  std::vector<std::string> out;
  out.reserve(runs.size());
  // pos is read only when the run texts are not used, and must then lie inside items.
  for (auto& [pos, text] : runs) out.push_back(use_run_texts ? std::move(text) : items[pos]->text);
  return out;
}

void rebase_indices(std::vector<std::size_t> indices, std::size_t base, std::vector<std::size_t>& out) {
  out.reserve(out.size() + indices.size());
  for (std::size_t i : indices) out.push_back(i + base);
}

std::set<std::uint32_t> requested_page_set(const std::vector<std::uint32_t>& indices) {
  std::set<std::uint32_t> out;
  // Index 0 becomes page 1; the largest value would wrap round to page 0. Duplicates collapse in
  // the set.
  for (std::uint32_t i : indices)
    if (i != std::numeric_limits<std::uint32_t>::max()) out.insert(i + 1);
  return out;
}

}  // namespace folioscan::extractor
