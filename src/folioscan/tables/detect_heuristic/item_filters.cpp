/*
 * Selects items by marking or size and flattens or tests small pieces of them for the detector's
 * other steps. The item lists hold pointers into the caller's vector, not copies, so that vector
 * must outlive them and must not be resized while they are in use.
 */
#include "folioscan/tables/detect_heuristic/item_filters.h"

#include "base/text/unicode_space.h"

namespace folioscan::tables::detect_heuristic {

std::vector<const common::TextItem*> struck_item_refs(const std::vector<common::TextItem>& items) {
  std::vector<const common::TextItem*> out;
  for (const auto& it : items)
    if (it.strikethrough) out.push_back(&it);
  return out;
}

std::vector<const common::TextItem*> unstruck_item_refs(const std::vector<common::TextItem>& items) {
  std::vector<const common::TextItem*> out;
  for (const auto& it : items)
    if (!it.strikethrough) out.push_back(&it);
  return out;
}

std::vector<Span> run_spans(const std::vector<StruckLine>& lines) {
  std::vector<Span> out;
  for (const auto& l : lines) out.insert(out.end(), l.spans.begin(), l.spans.end());
  return out;
}

std::vector<KeyedItem> large_font_entries(const std::vector<common::TextItem>& items) {
  std::vector<KeyedItem> out;
  for (const auto& it : items)
    if (it.font_size >= kBodySizeThreshold) out.emplace_back(it.y, &it);
  return out;
}

// Decodes whole characters because three of the leaders take more than one byte. Empty text and "
// . . ." give false; a tab already gives true.
bool has_non_leader_char(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto [c, len] = base::text::decode_at(text, i);
    if (c != U' ' && c != U'.' && c != U'\u00B7' && c != U'\u2024' && c != U'\u2026') return true;
    i += len;
  }
  return false;
}

}  // namespace folioscan::tables::detect_heuristic
