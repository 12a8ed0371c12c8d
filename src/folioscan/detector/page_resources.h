// The page classification's look at one page's resources: how much text and
// how many path operators the page and its forms hold, which fonts it uses
// and whether their text decodes, how large its images are, and from these
// whether the page looks scanned (a big image with little real text) or
// shows its text as paths (vector text). Nothing here fails or logs:
// unreadable objects are skipped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "folioscan/detector/content_scan.h"
#include "folioscan/pdf/document.h"

namespace folioscan::detector {

using content_scan::FontNames;
using content_scan::OperatorCounts;
using content_scan::ShownBytes;
using ObjectIdSet = std::set<pdf::ObjectId>;

// Decoded bytes of one form's content in the form scan, and of all forms of
// a page; a form over either cap counts nothing.
inline constexpr std::size_t kMaxFormScanBytes = 8388608;
inline constexpr std::size_t kMaxPageFormScanBytes = 33554432;
// An image of at least this many pixels is big; so are images that together
// reach kBigImageTotalArea.
inline constexpr std::uint64_t kBigImageArea = 500000;
inline constexpr std::uint64_t kBigImageTotalArea = 2000000;
// A page with a big image is scanned with fewer text operators than
// kScannedMaxTextOps, or fewer than kScannedMaxFewTextOps when it has fewer
// images than kScannedMaxImages, shows fewer distinct letters and digits than
// kScannedMaxShownAlnum and uses no font whose text decodes.
inline constexpr std::uint32_t kScannedMaxTextOps = 10;
inline constexpr std::uint32_t kScannedMaxFewTextOps = 50;
inline constexpr std::uint32_t kScannedMaxImages = 2;
inline constexpr std::uint32_t kScannedMaxShownAlnum = 10;
// The text sample runs only on pages with this many path operators, 200
// times as many as text operators, and fewer distinct letters and digits
// shown than kSampleMaxShownAlnum.
inline constexpr std::uint32_t kSampleMinPathOps = 1000;
// Curve operators from which a page may be drawing glyph outlines: a few
// lines of outlined text take this many (four to ten curves a glyph).
inline constexpr std::uint32_t kOutlineCurveOps = 500;
inline constexpr std::uint32_t kSamplePathsPerTextOp = 200;
inline constexpr std::uint32_t kSampleMaxShownAlnum = 30;

struct FontInfo {
  pdf::Object dict;
  std::optional<std::string> subtype;  // when a name
  bool has_to_unicode = false;         // the key is there, whatever its value
};
using FontInfos = std::map<pdf::ObjectId, FontInfo>;

struct PageResourceScan {
  std::uint32_t text_ops = 0;
  std::uint32_t images = 0;  // inline images of the page, image XObjects of the page and its forms
  std::uint32_t path_ops = 0;
  std::uint32_t curve_ops = 0;
  std::uint32_t distinct_alnum_bytes = 0;
  bool big_image = false;
  bool invisible_text_layer = false;
  bool vector_text = false;
  // Only looked at where it decides `scanned` (a big image, 10 to 49 text
  // operators, one image at most, fewer than 10 letters and digits shown):
  // elsewhere it stays false, so that no font program is read for nothing.
  bool decodable_font_used = false;
};

struct PageResourceClasses {
  bool scanned = false;
  bool vector_text = false;
  bool invisible_text_layer = false;
};

PageResourceScan scan_page_resources(const pdf::Document& doc, pdf::ObjectId page);
PageResourceClasses classify_page_resources(const pdf::Document& doc, pdf::ObjectId page);
// The rule of `scanned` on a finished scan.
bool looks_scanned(const PageResourceScan& scan);

// The resources' font of that name when the font dictionary holds it by
// reference.
std::optional<pdf::ObjectId> font_ref_by_name(const pdf::Document& doc, const pdf::Object& resources,
                                              const std::string& name);
// Every referenced font of the resources not yet in `infos`.
void collect_font_infos(const pdf::Document& doc, const pdf::Object& resources, FontInfos& infos);
// The referenced fonts of the resources that `names` select.
void collect_used_font_refs(const pdf::Document& doc, const pdf::Object& resources, const FontNames& names,
                            ObjectIdSet& used);

// Per-page state of the form scan: forms already scanned and the decoded
// bytes charged so far.
struct FormScanState {
  ObjectIdSet visited;
  std::size_t bytes_used = 0;
};

// The operators of the forms the resources hold, and of the forms those hold,
// each form once per page (`inline_images` counts image XObjects here).
OperatorCounts scan_form_xobjects(const pdf::Document& doc, const pdf::Object& resources, FormScanState& state,
                                  ShownBytes& shown, ObjectIdSet& used_fonts, FontInfos& infos);

// Image areas of the resources' image XObjects, through their forms.
struct ImageArea {
  std::uint64_t total = 0;  // saturating
  bool big_image_found = false;
};
// Width times height when both are positive integers held directly;
// 0 otherwise; saturating.
std::uint64_t image_area(const pdf::Object& image_dict);
void scan_image_xobjects(const pdf::Document& doc, const pdf::Object& resources, ImageArea& area,
                         ObjectIdSet& visited);

}  // namespace folioscan::detector
