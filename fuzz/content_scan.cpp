// The page classification's content scan on arbitrary content bytes, drawn
// on a page whose resources hold an image, a form drawing it, a form drawing
// itself and a tiling pattern, so that expansion and pattern checks run too.
#include <cstdint>
#include <string>
#include <string_view>

#include "folioscan/detector/content_scan.h"
#include "folioscan/detector/scan_coverage.h"

namespace {

std::string object(int n, const std::string& body) { return std::to_string(n) + " 0 obj\n" + body + "\nendobj\n"; }

// /Length counts the bytes of data alone, without the line break put before endstream: "/Fm0 Do"
// gives /Length 7.
std::string stream(int n, const std::string& dict, const std::string& data) {
  return object(n, "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream");
}

// Built on the first call and shared by later inputs, so a run varies only the content bytes. The
// text has object bodies and a trailer but no cross-reference table or startxref, so an object can
// be edited here without recomputing offsets.
const folioscan::pdf::Document& document() {
  static const folioscan::pdf::Document doc = [] {
    std::string pdf = "%PDF-1.7\n";
    pdf += object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf += object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf += object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources 4 0 R >>");
    pdf += object(4, "<< /XObject << /Im0 5 0 R /Fm0 6 0 R /Fm1 7 0 R >> /Pattern << /P0 8 0 R >> "
                     "/ColorSpace << /CS0 /DeviceRGB >> >>");
    pdf += stream(5, "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "\xFF");
    // This form has no /Resources of its own, so /Im0 must be found through whatever draws the
    // form.
    pdf += stream(6, "/Subtype /Form /BBox [0 0 1 1]", "q /Im0 Do Q BT 7 Tr (x) Tj ET");
    // Fm1 names itself in its own resources, so following it ends only if the scan bounds the
    // recursion. Those resources lack Fm0, and the last q has no Q.
    pdf += stream(7, "/Subtype /Form /Resources << /XObject << /Fm1 7 0 R >> >>", "/Fm1 Do /Fm0 Do q");
    pdf += stream(8, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1", "/Fm0 Do");
    pdf += "trailer\n<< /Root 1 0 R >>\n%%EOF\n";
    return std::move(folioscan::pdf::Document::open_bytes(pdf)).value();
  }();
  return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace folioscan::detector::content_scan;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto& doc = document();
  ResourceList resources;
  // Object 4 is the page's resource dictionary; without it the list stays empty and names in the
  // input have nothing to resolve against.
  if (auto r = doc.object({4, 0}); r.ok()) resources.push_back(*r);
  ShownBytes shown;
  FontNames fonts;
  ContentScanState state(doc, default_page_box(), true);
  (void)scan_content_stream(bytes, state, resources, shown, fonts);
  (void)coverage_verdict(state);
  (void)count_stream_operators(doc, bytes, resources, shown, fonts);
  return 0;
}
