// Following "Do" into form XObjects and asking whether a tiling pattern
// paints an image, within one page's limits: expansions, the decoded-byte
// budget, the form content cache and a cycle guard. Nesting is bounded by the
// graphics state stack, since every expansion saves a state.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "folioscan/detector/content_scan_state.h"
#include "folioscan/detector/read_numbers.h"
#include "folioscan/detector/resource_lookup.h"

namespace folioscan::detector::content_scan {

// A stream's content within what is left of the page's byte budget (at most
// kMaxFetchBytes), charged to it; nothing, with the budget marked exhausted,
// when it does not fit.
std::optional<std::string> decode_within_budget(ContentScanState& state, const pdf::Object& stream);

// The first k (at most 6) numbers of the array entry `key` (the array and its
// numbers directly or through references); nothing when the array is shorter
// or holds something else among them.
std::optional<Numbers> dict_number_array(const pdf::Document& doc, const pdf::Object& dict, std::string_view key,
                                         std::size_t k);

// Scans the form's content in the page's state under its Matrix and BBox, and
// restores the graphics state afterwards, however unbalanced the form is.
void expand_form_xobject(ContentScanState& state, const pdf::Object& form, pdf::ObjectId id,
                         const ResourceList& resources);

// Whether the pattern `name` is a tiling pattern whose content paints an
// image anywhere; remembered per pattern and expansion stack.
bool pattern_paints_image(ContentScanState& state, std::string_view name, const ResourceList& resources);

}  // namespace folioscan::detector::content_scan
