// The page resource scan. The form and image walks keep their own work lists
// instead of recursing, so that a chain of forms nested a hundred thousand
// deep costs memory in proportion, not the stack.
#include "folioscan/detector/page_resources.h"

#include <limits>
#include <vector>

#include "folioscan/detector/font_decoder.h"
#include "folioscan/detector/object_lookup.h"
#include "folioscan/detector/page_content_summary.h"
#include "folioscan/detector/resource_lookup.h"
#include "folioscan/detector/text_sample.h"

namespace folioscan::detector {
namespace {

void add_counts(OperatorCounts& total, const OperatorCounts& c) {
  total.text_ops += c.text_ops;
  total.inline_images += c.inline_images;
  total.path_ops += c.path_ops;
  total.font_selections += c.font_selections;
  total.curve_ops += c.curve_ops;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// A form's content within the caps; none when it does not fit (it then counts
// nothing, not its raw bytes).
std::optional<std::string> form_content(const pdf::Object& form, FormScanState& state) {
  const std::size_t left = kMaxPageFormScanBytes - std::min(kMaxPageFormScanBytes, state.bytes_used);
  auto data = stream_bytes_within_limit(form, std::min(kMaxFormScanBytes, left));
  if (data) state.bytes_used += data->size();
  return data;
}

bool gate_of_text_sample(const PageResourceScan& s) {
  const std::uint64_t weighted = std::uint64_t{s.text_ops} * kSamplePathsPerTextOp;
  // The product is taken in 32 bits; one that overflows fails the test.
  const bool few_text_ops = weighted <= std::numeric_limits<std::uint32_t>::max() && weighted < s.path_ops;
  return s.path_ops >= kSampleMinPathOps && few_text_ops && s.distinct_alnum_bytes < kSampleMaxShownAlnum;
}

// Glyph outlines are drawn with curves; rules, boxes, grids and fields of
// squares with none. A page of few curves shows no text in outlines, so a
// line of decoded text is its text; beside many curves it takes a few lines
// to tell text from what outlined pages keep as text (a page number, a
// printer's slug).
std::uint64_t min_readable_chars(std::uint32_t curve_ops) {
  return curve_ops < kOutlineCurveOps ? kSampleMinLineChars : kSampleMinReadableChars;
}

bool decodable_font_used(const pdf::Document& doc, const ObjectIdSet& used, const FontInfos& infos) {
  for (const auto& id : used) {
    auto it = infos.find(id);
    if (it == infos.end()) continue;
    const FontInfo& info = it->second;
    if (info.has_to_unicode) return true;
    if (info.subtype == "TrueType" || info.subtype == "MMType1" || info.subtype == "Type1") return true;
    if (info.subtype == "Type0" && cid_font_is_decodable(info.dict, doc)) return true;
  }
  return false;
}

// Calls `visit` with each stream the resources' XObject dictionary holds by a
// reference not yet in `visited` (inserted now), with its Subtype name, and
// with the work list the visit may add resources to; the walk goes on until
// the list is empty.
template <typename Visit>
void walk_xobjects(const pdf::Document& doc, const pdf::Object& resources, ObjectIdSet& visited, Visit visit) {
  std::vector<pdf::Object> pending{resources};
  while (!pending.empty()) {
    const pdf::Object res = std::move(pending.back());
    pending.pop_back();
    auto xobjects = as_dictionary(doc, res.get("XObject"));
    if (!xobjects) continue;
    for (const auto& [name, value] : xobjects->entries()) {
      auto id = value.reference_id();
      if (!id || !visited.insert(*id).second) continue;
      auto stream = doc.object(*id);
      if (!stream.ok() || !stream->is_stream()) continue;
      auto subtype = stream->stream_dict().get("Subtype");
      if (auto kind = subtype ? subtype->name_bytes() : std::nullopt) visit(*stream, *kind, pending);
    }
  }
}

}  // namespace

std::optional<pdf::ObjectId> font_ref_by_name(const pdf::Document& doc, const pdf::Object& resources,
                                              const std::string& name) {
  auto fonts = as_dictionary(doc, resources.get("Font"));
  if (!fonts) return std::nullopt;
  return fonts->reference_entry(name);
}

void collect_font_infos(const pdf::Document& doc, const pdf::Object& resources, FontInfos& infos) {
  auto fonts = as_dictionary(doc, resources.get("Font"));
  if (!fonts) return;
  for (const auto& [name, value] : fonts->entries()) {
    auto id = value.reference_id();
    if (!id || infos.count(*id)) continue;
    auto dict = get_dictionary_opt(doc, *id);
    if (!dict) continue;
    FontInfo info;
    if (auto s = dict->get("Subtype")) info.subtype = s->name_bytes();
    info.has_to_unicode = dict->has("ToUnicode") || dict->reference_entry("ToUnicode").has_value();
    info.dict = std::move(*dict);
    infos.emplace(*id, std::move(info));
  }
}

void collect_used_font_refs(const pdf::Document& doc, const pdf::Object& resources, const FontNames& names,
                            ObjectIdSet& used) {
  auto fonts = as_dictionary(doc, resources.get("Font"));
  if (!fonts) return;
  for (const auto& name : names)
    if (auto id = fonts->reference_entry(name)) used.insert(*id);
}

OperatorCounts scan_form_xobjects(const pdf::Document& doc, const pdf::Object& resources, FormScanState& state,
                                  ShownBytes& shown, ObjectIdSet& used_fonts, FontInfos& infos) {
  OperatorCounts total;
  walk_xobjects(doc, resources, state.visited,
                [&](const pdf::Object& stream, const std::string& kind, std::vector<pdf::Object>& pending) {
                  if (kind == "Image") {
                    ++total.inline_images;
                    return;
                  }
                  if (kind != "Form") return;
                  auto own = form_resources(doc, stream);
                  ResourceList list;
                  if (own) list.push_back(*own);
                  FontNames names;
                  if (auto content = form_content(stream, state))
                    add_counts(total, content_scan::count_stream_operators(doc, *content, list, shown, names));
                  if (!own) return;
                  collect_used_font_refs(doc, *own, names, used_fonts);
                  collect_font_infos(doc, *own, infos);
                  pending.push_back(*own);
                });
  return total;
}

std::uint64_t image_area(const pdf::Object& image_dict) {
  auto side = [&](std::string_view key) -> std::uint64_t {
    auto v = image_dict.get(key);
    auto n = v ? v->as_integer() : std::nullopt;
    // A negative side would wrap to a huge area: it counts 0, as does any
    // value not held directly as an integer.
    return n && *n > 0 ? static_cast<std::uint64_t>(*n) : 0;
  };
  const std::uint64_t w = side("Width"), h = side("Height");
  if (w == 0 || h == 0) return 0;
  if (w > std::numeric_limits<std::uint64_t>::max() / h) return std::numeric_limits<std::uint64_t>::max();
  return w * h;
}

void scan_image_xobjects(const pdf::Document& doc, const pdf::Object& resources, ImageArea& area,
                         ObjectIdSet& visited) {
  walk_xobjects(doc, resources, visited,
                [&](const pdf::Object& stream, const std::string& kind, std::vector<pdf::Object>& pending) {
                  const pdf::Object dict = stream.stream_dict();
                  if (kind == "Image") {
                    const std::uint64_t a = image_area(dict);
                    area.total = saturating_add(area.total, a);
                    if (a >= kBigImageArea) area.big_image_found = true;
                  } else if (kind == "Form") {
                    if (auto own = form_resources(doc, stream)) pending.push_back(*own);
                  }
                });
}

bool looks_scanned(const PageResourceScan& s) {
  if (!s.big_image) return false;
  if (s.text_ops < kScannedMaxTextOps) return true;
  return s.text_ops < kScannedMaxFewTextOps && s.images < kScannedMaxImages &&
         s.distinct_alnum_bytes < kScannedMaxShownAlnum && !s.decodable_font_used;
}

PageResourceScan scan_page_resources(const pdf::Document& doc, pdf::ObjectId page) {
  PageResourceScan out;
  auto page_dict = get_dictionary_opt(doc, page);
  if (!page_dict) return out;
  const ResourceList resources = page_resource_list(doc, *page_dict, page);

  ShownBytes shown;
  FontNames font_names;
  const auto summary = detector::page_content_summary(doc, page, shown, font_names);
  OperatorCounts counts = summary.counts;
  out.invisible_text_layer = summary.invisible_text_layer;

  ObjectIdSet used_fonts;
  for (const auto& name : font_names)
    for (const auto& res : resources)
      if (auto id = font_ref_by_name(doc, res, name)) {
        used_fonts.insert(*id);
        break;
      }

  FontInfos infos;
  FormScanState forms;
  for (const auto& res : resources) {
    collect_font_infos(doc, res, infos);
    add_counts(counts, scan_form_xobjects(doc, res, forms, shown, used_fonts, infos));
  }

  // Images count from the page's own resources only, not inherited ones.
  ImageArea area;
  ObjectIdSet image_visited;
  if (auto own = as_dictionary(doc, page_dict->get("Resources"))) {
    scan_image_xobjects(doc, *own, area, image_visited);
    if (auto patterns = as_dictionary(doc, own->get("Pattern"))) {
      for (const auto& [name, value] : patterns->entries()) {
        auto id = value.reference_id();
        if (!id || !image_visited.insert(*id).second) continue;
        auto stream = doc.object(*id);
        if (!stream.ok() || !stream->is_stream()) continue;
        if (auto res = as_dictionary(doc, stream->stream_dict().get("Resources")))
          scan_image_xobjects(doc, *res, area, image_visited);
      }
    }
  }

  out.text_ops = counts.text_ops;
  out.images = counts.inline_images;
  out.path_ops = counts.path_ops;
  out.curve_ops = counts.curve_ops;
  for (const char b : shown.bytes())
    if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) ++out.distinct_alnum_bytes;
  out.big_image = area.big_image_found || area.total >= kBigImageTotalArea;
  out.vector_text = gate_of_text_sample(out) && sample_shows_vector_text(doc, *page_dict, resources,
                                                                           min_readable_chars(out.curve_ops));
  const bool font_decides = out.big_image && out.text_ops >= kScannedMaxTextOps &&
                            out.text_ops < kScannedMaxFewTextOps && out.images < kScannedMaxImages &&
                            out.distinct_alnum_bytes < kScannedMaxShownAlnum;
  out.decodable_font_used = font_decides && decodable_font_used(doc, used_fonts, infos);
  return out;
}

PageResourceClasses classify_page_resources(const pdf::Document& doc, pdf::ObjectId page) {
  const PageResourceScan s = scan_page_resources(doc, page);
  return {looks_scanned(s), s.vector_text, s.invisible_text_layer};
}

}  // namespace folioscan::detector
