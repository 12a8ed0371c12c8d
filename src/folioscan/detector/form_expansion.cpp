// Form XObject expansion and the tiling-pattern check of the content scan.
#include "folioscan/detector/form_expansion.h"

#include <algorithm>
#include <memory>

#include "folioscan/detector/color_space.h"
#include "folioscan/detector/content_mask.h"
#include "folioscan/detector/content_scan.h"
#include "folioscan/detector/scan_geometry.h"

namespace folioscan::detector::content_scan {
namespace {

// The form's own resources before those of the content drawing it.
ResourceList inner_resources(const pdf::Document& doc, const pdf::Object& stream, const ResourceList& outer) {
  ResourceList out;
  if (auto own = form_resources(doc, stream)) out.push_back(*own);
  out.insert(out.end(), outer.begin(), outer.end());
  return out;
}

// The decoded and masked content of a form, from the cache or decoded now
// (and cached when its masking does not depend on where it is drawn and the
// cache has room); nothing when the budget refuses it.
std::shared_ptr<const FormContent> form_content(ContentScanState& st, const pdf::Object& form, pdf::ObjectId id,
                                                const ResourceList& resources) {
  if (auto hit = st.form_cache.find(id); hit != st.form_cache.end()) {
    const std::uint64_t length = hit->second->decoded.size();
    // A cached form is charged again every time it is drawn.
    if (!st.budget_exhausted && st.bytes_used + length <= st.byte_budget) {
      st.bytes_used += length;
      return hit->second;
    }
    st.budget_exhausted = true;
    st.truncated = true;
    return nullptr;
  }
  auto decoded = decode_within_budget(st, form);
  if (!decoded) return nullptr;
  const pdf::Document& doc = *st.document;
  const std::optional<pdf::Object> own = form_resources(doc, form);
  bool depends_on_caller = false;
  auto resolve = [&](std::string_view name) -> std::optional<std::uint32_t> {
    if (own)
      if (auto space = color_space_in_resources(doc, *own, name)) return color_space_components(doc, *space, 0);
    depends_on_caller = true;
    return resolve_named_color_space(doc, resources, name);
  };
  auto content = std::make_shared<FormContent>();
  content->masked = content_mask::mask_content(*decoded, resolve);
  content->decoded = std::move(*decoded);
  const std::uint64_t size = content->decoded.size() + content->masked.size();
  if (!depends_on_caller && st.form_cache_bytes + size <= kMaxFormCacheBytes) {
    st.form_cache.emplace(id, content);
    st.form_cache_bytes += size;
  }
  return content;
}

}  // namespace

std::optional<std::string> decode_within_budget(ContentScanState& st, const pdf::Object& stream) {
  if (st.budget_exhausted) {
    st.truncated = true;
    return std::nullopt;
  }
  const std::uint64_t left = st.byte_budget > st.bytes_used ? st.byte_budget - st.bytes_used : 0;
  auto bytes = stream_bytes_within_limit(stream, static_cast<std::size_t>(std::min(left, kMaxFetchBytes)));
  if (!bytes) {
    st.budget_exhausted = true;
    st.truncated = true;
    return std::nullopt;
  }
  st.bytes_used += bytes->size();
  return bytes;
}

std::optional<Numbers> dict_number_array(const pdf::Document& doc, const pdf::Object& dict, std::string_view key,
                                         std::size_t k) {
  if (k > Numbers{}.size()) return std::nullopt;
  auto entry = dict.get(key);
  if (!entry) return std::nullopt;
  auto array = resolve_once(doc, *entry);
  if (!array || !array->is_array() || array->size() < k) return std::nullopt;
  Numbers out{};
  for (std::size_t i = 0; i < k; ++i) {
    auto item = resolve_once(doc, array->at(i));
    auto v = item ? item->as_number() : std::nullopt;
    if (!v) return std::nullopt;
    out[i] = *v;
  }
  return out;
}

void expand_form_xobject(ContentScanState& st, const pdf::Object& form, pdf::ObjectId id,
                         const ResourceList& resources) {
  // A form that draws itself, directly or through others.
  if (std::find(st.expansion_stack.begin(), st.expansion_stack.end(), id) != st.expansion_stack.end()) return;
  if (st.expansions >= kMaxExpansions || st.saved_states.size() >= kMaxSavedStates) {
    st.truncated = true;
    return;
  }
  ++st.expansions;
  const std::size_t outer_base = st.base_depth;
  push_graphics_state(st);
  // "Q" inside the form cannot pop the states of the content drawing it.
  st.base_depth = st.saved_states.size();
  const std::size_t depth = st.saved_states.size();

  const pdf::Document& doc = *st.document;
  const pdf::Object dict = form.stream_dict();
  bool visible = true;
  if (auto m = dict_number_array(doc, dict, "Matrix", 6)) {
    const Numbers& v = *m;
    st.ctm = multiply(Matrix64{v[0], v[1], v[2], v[3], v[4], v[5]}, st.ctm);
  }
  if (auto bbox = dict_number_array(doc, dict, "BBox", 4)) {
    const auto b = transform_bbox(st.ctm, Rectangle{(*bbox)[0], (*bbox)[1], (*bbox)[2], (*bbox)[3]});
    const Rectangle r = b ? intersection(*b, st.clip_box) : Rectangle{};
    if (b && has_positive_extent(r)) {
      st.clip_box = r;
    } else {
      visible = false;
    }
  }
  if (visible) {
    const ResourceList inner = inner_resources(doc, form, resources);
    if (auto content = form_content(st, form, id, inner)) {
      st.expansion_stack.push_back(id);
      ShownBytes shown;
      FontNames fonts;
      scan_content_operators(content->decoded, content->masked, st, inner, shown, fonts);
      st.expansion_stack.pop_back();
    }
  }
  // Close what the form left open, then restore the state saved above.
  while (st.unpushed_saves > 0 || st.saved_states.size() > depth) pop_graphics_state(st);
  st.base_depth = outer_base;
  pop_graphics_state(st);
}

bool pattern_paints_image(ContentScanState& st, std::string_view name, const ResourceList& resources) {
  if (!st.check_patterns) return false;
  const pdf::Document& doc = *st.document;
  auto pattern = find_pattern(doc, resources, name);
  if (!pattern) return false;
  PatternKey key{pattern->first, st.expansion_stack};
  if (auto hit = st.pattern_verdicts.find(key); hit != st.pattern_verdicts.end()) return hit->second;
  if (st.expansions >= kMaxExpansions) {
    st.truncated = true;
    return false;
  }
  ++st.expansions;
  const pdf::Object& object = pattern->second;
  if (!object.is_stream() || pattern_type(doc, object) != std::int64_t{1}) {
    st.pattern_verdicts.emplace(std::move(key), false);
    return false;
  }
  auto content = decode_within_budget(st, object);
  if (!content) return false;
  const ResourceList inner = inner_resources(doc, object, resources);
  // A state of its own: patterns inside the pattern are not examined, forms
  // inside it are expanded with their own cycle guard.
  ContentScanState own(doc, default_page_box(), true);
  own.check_patterns = false;
  own.bytes_used = st.bytes_used;
  own.byte_budget = st.byte_budget;
  ShownBytes shown;
  FontNames fonts;
  scan_content_stream(*content, own, inner, shown, fonts);
  st.expansions += own.expansions;
  st.bytes_used = own.bytes_used;
  st.budget_exhausted = st.budget_exhausted || own.budget_exhausted;
  st.truncated = st.truncated || own.truncated;
  st.pattern_verdicts.emplace(std::move(key), own.image_painted);
  return own.image_painted;
}

}  // namespace folioscan::detector::content_scan
