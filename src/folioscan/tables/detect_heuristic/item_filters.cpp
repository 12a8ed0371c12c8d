#include "folioscan/tables/detect_heuristic/item_filters.h"

#include "base/text/unicode_space.h"

namespace folioscan::tables::detect_heuristic {

std::vector<const TextItem*> struck_item_refs(const std::vector<TextItem>& items) {
  std::vector<const TextItem*> out;
  for (const auto& it : items)
    if (it.strikethrough) out.push_back(&it);
  return out;
}

std::vector<const TextItem*> unstruck_item_refs(const std::vector<TextItem>& items) {
  std::vector<const TextItem*> out;
  for (const auto& it : items)
    if (!it.strikethrough) out.push_back(&it);
  return out;
}

std::vector<Span> run_spans(const std::vector<StruckLine>& lines) {
  std::vector<Span> out;
  for (const auto& l : lines) out.insert(out.end(), l.spans.begin(), l.spans.end());
  return out;
}

std::vector<KeyedItem> large_font_entries(const std::vector<TextItem>& items) {
  std::vector<KeyedItem> out;
  for (const auto& it : items)
    if (it.font_size >= kBodySizeThreshold) out.emplace_back(it.y, &it);
  return out;
}

std::vector<IndexedItem> pairs_except_position(const std::vector<IndexedItem>& row, std::size_t p) {
  std::vector<IndexedItem> out;
  for (std::size_t i = 0; i < row.size(); ++i)
    if (i != p) out.push_back(row[i]);
  return out;
}

std::vector<IndexedItem> baseline_pairs(const std::vector<IndexedItem>& pairs) {
  std::vector<IndexedItem> out;
  for (const auto& p : pairs)
    if (p.second->rise == 0.0f) out.push_back(p);
  return out;
}

std::vector<float> pair_item_font_sizes(const std::vector<IndexedItem>& pairs) {
  std::vector<float> out;
  out.reserve(pairs.size());
  for (const auto& p : pairs) out.push_back(p.second->font_size);
  return out;
}

std::vector<float> pair_item_ys(const std::vector<IndexedItem>& pairs) {
  std::vector<float> out;
  out.reserve(pairs.size());
  for (const auto& p : pairs) out.push_back(p.second->y);
  return out;
}

std::vector<std::size_t> pair_item_indices(const std::vector<IndexedItem>& pairs) {
  std::vector<std::size_t> out;
  out.reserve(pairs.size());
  for (const auto& p : pairs) out.push_back(p.first);
  return out;
}

std::vector<std::string_view> pair_trimmed_texts(const std::vector<IndexedItem>& pairs) {
  std::vector<std::string_view> out;
  out.reserve(pairs.size());
  for (const auto& p : pairs) out.push_back(base::text::trim_white_space(p.second->text));
  return out;
}

bool has_non_leader_char(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto [c, len] = base::text::decode_at(text, i);
    if (c != U' ' && c != U'.' && c != U'\u00B7' && c != U'\u2024' && c != U'\u2026') return true;
    i += len;
  }
  return false;
}

std::vector<std::string_view> pair_texts_without_leaders(const std::vector<IndexedItem>& pairs) {
  std::vector<std::string_view> out;
  for (const auto& p : pairs) {
    auto t = base::text::trim_white_space(p.second->text);
    if (has_non_leader_char(t)) out.push_back(t);
  }
  return out;
}

}  // namespace folioscan::tables::detect_heuristic
