// The entries of the content scan: a page, one stream on its own, and one
// stream in a given state.
#include "folioscan/detector/content_scan.h"

#include <string>
#include <vector>

#include "folioscan/detector/color_space.h"
#include "folioscan/detector/content_mask.h"
#include "folioscan/detector/form_expansion.h"
#include "folioscan/detector/object_lookup.h"
#include "folioscan/extractor/page_box.h"

namespace folioscan::detector::content_scan {
namespace {

// The page's own resources, then the inherited ones, nearest first.
ResourceList page_resource_list(const pdf::Document& doc, pdf::ObjectId id, const pdf::Object& page) {
  ResourceList out;
  auto res = doc.page_resources(pdf::Page{0, id, page});
  // Without resources the page is still scanned; names looked up in the empty list are simply not
  // found.
  if (!res.ok()) return out;
  if (res->own) out.push_back(*res->own);
  out.insert(out.end(), res->inherited_dicts.begin(), res->inherited_dicts.end());
  return out;
}

// The page's /Contents in order, whether a single object or an array. Entries are resolved but not
// checked to be streams; scan_page_content() skips those that are not.
std::vector<pdf::Object> content_streams(const pdf::Object& page) {
  std::vector<pdf::Object> out;
  auto contents = page.get("Contents");
  if (!contents) return out;
  const pdf::Object c = contents->resolved();
  if (c.is_array()) {
    for (const auto& s : c.items()) out.push_back(s.resolved());
  } else {
    out.push_back(c);
  }
  return out;
}

}  // namespace

Rectangle default_page_box() {
  const auto b = extractor::kDefaultPageBox;
  return {b.x0, b.y0, b.x1, b.y1};
}

PageContentScan scan_page_content(const pdf::Document& doc, pdf::ObjectId page, ShownBytes& shown_bytes,
                                  FontNames& font_names) {
  auto dict = get_dictionary_opt(doc, page);
  Rectangle box = default_page_box();
  if (dict)
    if (auto b = extractor::page_box(*dict)) box = {b->x0, b->y0, b->x1, b->y1};
  // Built before the page is known to exist, so a missing page gives zero counts and an untouched
  // state over the default box.
  PageContentScan out{ContentScanState(doc, box, true), {}};
  if (!dict) return out;
  const ResourceList resources = page_resource_list(doc, page, *dict);
  // All streams run over the one state, so graphics state set or saved in one stream carries over
  // to the next, and the byte budget is shared.
  for (const pdf::Object& s : content_streams(*dict)) {
    if (!s.is_stream()) continue;
    // Page streams are charged to the page's budget like forms, so that a
    // page of many huge streams cannot decode without bound.
    auto bytes = decode_within_budget(out.state, s);
    // A stream that yields no bytes is passed over, and the later ones are still tried.
    if (!bytes) continue;
    out.counts.add(scan_content_stream(*bytes, out.state, resources, shown_bytes, font_names));
  }
  return out;
}

OperatorCounts count_stream_operators(const pdf::Document& doc, std::string_view bytes, const ResourceList& resources,
                                      ShownBytes& shown_bytes, FontNames& font_names) {
  ContentScanState state(doc, default_page_box(), false);
  // The constructor's flag turns off only XObjects; pattern checks have their own switch, on by
  // default. The state is dropped on return, so only the counts and the caller's two sets remain.
  state.check_patterns = false;
  return scan_content_stream(bytes, state, resources, shown_bytes, font_names);
}

OperatorCounts scan_content_stream(std::string_view bytes, ContentScanState& state, const ResourceList& resources,
                                   ShownBytes& shown_bytes, FontNames& font_names) {
  const pdf::Document& doc = *state.document;
  // The copy has the length of the original, so an operator found at a position in masked has its
  // operands at the same positions in bytes.
  const std::string masked = content_mask::mask_content(
      bytes, [&](std::string_view name) { return resolve_named_color_space(doc, resources, name); });
  return scan_content_operators(bytes, masked, state, resources, shown_bytes, font_names);
}

}  // namespace folioscan::detector::content_scan
