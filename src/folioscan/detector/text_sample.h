// The text sample of the page classification: for a page drawn mostly with
// paths, the strings its text operators show are decoded through the fonts
// that show them, on the page and in the forms it draws, to see whether real
// text is there or the letters are drawn as paths (vector text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"
#include "folioscan/detector/resource_lookup.h"
#include "folioscan/pdf/document.h"

namespace folioscan::detector {

// Decoded content the sample reads per page, page and forms together.
inline constexpr std::size_t kSampleContentBytes = 67108864;
// Operations the sample decodes per page.
inline constexpr std::uint64_t kSampleOperations = 1000000;
// Forms the sample queues per page.
inline constexpr std::size_t kSampleMaxForms = 1000;
// Decoded letters and digits that make real text, whatever the number of
// shapes drawn beside it: about a line of prose (a short last page, a
// contents list of a few entries) on a page that draws no glyph outlines;
// about three lines on one that may (its number, a running head or a
// printer's slug are what an outlined page keeps as text).
inline constexpr std::uint64_t kSampleMinLineChars = 40;
inline constexpr std::uint64_t kSampleMinReadableChars = 200;
// Distinct letters and digits among them: a column of numbers (all ten
// digits) is text; a few glyphs repeated is no text whatever their count.
inline constexpr std::size_t kSampleMinDistinctChars = 10;

// The page's content streams decoded in order within `budget` bytes, each
// followed by a line feed; a stream that fails to decode gives its raw
// bytes. Fails when the streams do not fit the budget.
base::Result<std::string, Error> page_content_within(const pdf::Object& page_dict, std::size_t budget);

// Whether the sample finds no real text: fewer decoded letters and digits
// than `min_chars`, or fewer distinct ones than kSampleMinDistinctChars. A
// page whose content does not fit the budget counts as vector text.
bool sample_shows_vector_text(const pdf::Document& doc, const pdf::Object& page_dict, const ResourceList& resources,
                              std::uint64_t min_chars);

}  // namespace folioscan::detector
