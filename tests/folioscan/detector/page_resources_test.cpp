// The page resource scan and its classes on small PDFs written in the test:
// image sizes, the scanned rule, the gate and outcome of the text sample,
// fonts and their decoders, forms scanned once and hostile nesting.
#include "folioscan/detector/page_resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "folioscan/detector/font_decoder.h"
#include "folioscan/detector/font_program_cmap.h"
#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::detector {
namespace {

// A count of zero gives an empty string, which the cases without text operators or paths rely on.
std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Object 3 is the page; its resources are `resources` as written, its
// content the one stream object 4. Objects from 10 on are the caller's.
struct PagePdf {
  std::string resources = "<< >>";
  std::string content;
  std::map<int, std::string> objects;
  std::map<int, std::pair<std::string, std::string>> streams;  // dictionary entries, data

  // Fixed objects 1 to 4 come first, then the caller's. The check is an EXPECT because gtest's
  // ASSERT macros return without a value and cannot stand in a function that returns a document.
  pdf::Document open() const {
    testing::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources + " /Contents 4 0 R >>");
    b.set_stream(4, "", content);
    for (const auto& [n, body] : objects) b.set(n, body);
    for (const auto& [n, s] : streams) b.set_stream(n, s.first, s.second);
    auto doc = pdf::Document::open_bytes(b.build());
    EXPECT_TRUE(doc.ok());
    return std::move(doc).value();
  }
  // The document is opened anew and dropped on return, so the scan result has to be usable without
  // it. Tests that also classify the page or look up objects call open() and keep the document
  // themselves.
  PageResourceScan scan() const {
    auto doc = open();
    return scan_page_resources(doc, {3, 0});
  }
};

// The sides are text and not numbers, so that a case can write a negative side or a reference such
// as "20 0 R" straight into the dictionary.
std::string image_entries(const std::string& w, const std::string& h) {
  return "/Type /XObject /Subtype /Image /Width " + w + " /Height " + h +
         " /ColorSpace /DeviceGray /BitsPerComponent 8";
}

// The page has neither /Resources nor /Contents, unlike the pages PagePdf builds, so both entries
// have to be optional to the scan and to the classification.
TEST(PageResourceScan, EmptyPageCountsNothing) {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
  auto doc = pdf::Document::open_bytes(b.build());
  ASSERT_TRUE(doc.ok());
  const auto s = scan_page_resources(*doc, {3, 0});
  EXPECT_EQ(s.text_ops, 0u);
  EXPECT_EQ(s.images, 0u);
  EXPECT_EQ(s.path_ops, 0u);
  EXPECT_FALSE(s.big_image);
  EXPECT_FALSE(s.vector_text);
  const auto c = classify_page_resources(*doc, {3, 0});
  EXPECT_FALSE(c.scanned);
  EXPECT_FALSE(c.vector_text);
  EXPECT_FALSE(c.invisible_text_layer);
  // An object that is no page gives nothing either.
  EXPECT_FALSE(classify_page_resources(*doc, {1, 0}).scanned);
  EXPECT_FALSE(classify_page_resources(*doc, {99, 0}).scanned);
}

TEST(PageResourceScan, ImageSizes) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> images;  // width, height as written
    bool big;
  };
  // Areas behind the totals: 700 x 700 is 490,000, so three images give 1,470,000 and stay below
  // while five give 2,450,000 and reach it. The last case is 2^32 on a side: its area of 2^64
  // would wrap to 0 in 64 bits and look small. The product of two negative sides is positive and
  // would look big if the signs were not checked first.
  const std::vector<Case> cases{
      {"one 2000 x 1500 image", {{"2000", "1500"}}, true},
      {"800 x 800 is big alone", {{"800", "800"}, {"800", "800"}, {"800", "800"}}, true},
      {"one 700 x 700 image", {{"700", "700"}}, false},
      {"three 700 x 700 images stay below the total", {{"700", "700"}, {"700", "700"}, {"700", "700"}}, false},
      {"five 700 x 700 images reach the total", {{"700", "700"}, {"700", "700"}, {"700", "700"}, {"700", "700"},
                                                 {"700", "700"}}, true},
      {"an indirect width counts 0", {{"20 0 R", "1500"}}, false},
      {"negative sides do not wrap to a huge area", {{"-2000", "1500"}, {"-3000000000", "-3000000000"}}, false},
      {"a zero side", {{"0", "4000000"}}, false},
      {"huge sides saturate instead of wrapping", {{"4294967296", "4294967296"}}, true},
  };
  for (const auto& c : cases) {
    PagePdf p;
    std::string xobjects;
    for (std::size_t i = 0; i < c.images.size(); ++i) {
      const int n = 10 + static_cast<int>(i);
      // One byte of data stands behind sides of up to 2^32, so the expected sizes can come only
      // from the dictionary entries.
      p.streams[n] = {image_entries(c.images[i].first, c.images[i].second), "\xFF"};
      xobjects += "/Im" + std::to_string(i) + " " + std::to_string(n) + " 0 R ";
    }
    // The target of the indirect width "20 0 R". If the scan followed the reference, that image
    // would be 2000 x 1500 and count as big. Number 20 stays clear of the images, which take 10 to
    // 14 at most.
    p.objects[20] = "2000";
    p.resources = "<< /XObject << " + xobjects + ">> >>";
    p.content = "q 612 0 0 792 0 0 cm /Im0 Do Q";
    const auto s = p.scan();
    EXPECT_EQ(s.big_image, c.big) << c.name;
    // The content draws /Im0 alone, yet the count expected is that of the images named in the
    // resources.
    EXPECT_EQ(s.images, c.images.size()) << c.name;
  }
}

TEST(PageResourceScan, ImagesOfFormsAndPatternsButNotInherited) {
  // A big image reached through a form and one through a pattern count; one
  // in the page tree's resources does not.
  struct Case {
    const char* name;
    std::string resources, parent_resources;
    bool big;
  };
  const std::vector<Case> cases{
      {"through a form", "<< /XObject << /Fm0 11 0 R >> >>", "", true},
      {"through a pattern", "<< /Pattern << /P0 12 0 R >> >>", "", true},
      {"inherited only", "", "/Resources << /XObject << /Im0 10 0 R >> >>", false},
  };
  // These pages have no /Contents, and the form and the pattern have empty streams. Nothing is
  // drawn, so a big image can be found only by walking from one resource dictionary to the next.
  for (const auto& c : cases) {
    testing::PdfBuilder b;
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 " + c.parent_resources + " >>");
    // The /Resources key is left out altogether when the case gives none. An empty dictionary
    // there would override the parent's resources, and the inherited case would no longer test
    // inheritance.
    b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " +
                 (c.resources.empty() ? std::string() : "/Resources " + c.resources) + " >>");
    b.set_stream(10, image_entries("2000", "1500"), "\xFF");
    b.set_stream(11, "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Im0 10 0 R >> >>", "");
    b.set_stream(12, "/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 1 1] /XStep 1 /YStep 1 "
                     "/Resources << /XObject << /Im0 10 0 R >> >>",
                 "");
    auto doc = pdf::Document::open_bytes(b.build());
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(scan_page_resources(*doc, {3, 0}).big_image, c.big) << c.name;
  }
}

// A page with one 2000 x 1500 image, `text_ops` strings shown from the
// letters a-i, and font /F1 (object 11) as given.
PagePdf big_image_page(int text_ops, const std::string& font) {
  PagePdf p;
  p.streams[10] = {image_entries("2000", "1500"), "\xFF"};
  p.objects[11] = font;
  // The map is in the file for every font, but takes effect only when the given font refers to it
  // with /ToUnicode 12 0 R.
  p.streams[12] = {"", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap 1 beginbfchar <61> <0061> "
                       "endbfchar endcmap CMapName currentdict /CMap defineresource pop end end"};
  p.resources = "<< /XObject << /Im0 10 0 R >> /Font << /F1 11 0 R >> >>";
  // Nine different letters per string fix the distinct count at 9 however often the string
  // repeats, and at 0 when text_ops is 0.
  p.content = "q 612 0 0 792 0 0 cm /Im0 Do Q BT /F1 12 Tf " + repeat("(abcdefghi) Tj ", text_ops) + "ET";
  return p;
}

TEST(PageResourceClasses, ScannedRule) {
  // Without a /ToUnicode entry a Type3 font gets no decoder, so its text cannot speak against a
  // scan. The second font differs from this one by the map alone.
  const std::string type3 = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
                            "/CharProcs << >> /Encoding << >> /FirstChar 0 /LastChar 0 /Widths [0] >>";
  const std::string with_map = "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1 1] /FontMatrix [1 0 0 1 0 0] "
                               "/CharProcs << >> /Encoding << >> /FirstChar 0 /LastChar 0 /Widths [0] "
                               "/ToUnicode 12 0 R >>";
  struct Case {
    const char* name;
    int text_ops;
    std::string font;
    bool scanned;
  };
  // All cases share the one big image. With the font that does not decode, the page stays scanned
  // up to 49 text operators and stops at 50. With a decodable font it is already not scanned at
  // 10.
  const std::vector<Case> cases{
      {"no text", 0, type3, true},
      {"nine text operators", 9, type3, true},
      {"49 text operators, one image, 9 letters, no decodable font", 49, type3, true},
      {"the same with a ToUnicode map on the font", 49, with_map, false},
      {"a Type1 font decodes", 49, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", false},
      {"ten operators with a decodable font", 10, with_map, false},
      {"50 text operators", 50, type3, false},
  };
  for (const auto& c : cases) {
    const auto p = big_image_page(c.text_ops, c.font);
    auto doc = p.open();
    const auto s = scan_page_resources(doc, {3, 0});
    EXPECT_TRUE(s.big_image) << c.name;
    EXPECT_EQ(s.text_ops, static_cast<std::uint32_t>(c.text_ops)) << c.name;
    EXPECT_EQ(s.images, 1u) << c.name;
    EXPECT_EQ(s.distinct_alnum_bytes, c.text_ops ? 9u : 0u) << c.name;
    EXPECT_EQ(classify_page_resources(doc, {3, 0}).scanned, c.scanned) << c.name;
  }
  // A font selected inside a form counts as used when the form's own
  // resources name it.
  for (const auto& [font, scanned] : {std::pair{type3, true}, std::pair{with_map, false}}) {
    // Only the image and the font object are kept from the helper. The page's new resources name
    // no font, so object 11 can be reached only as /F2 in the form's own resources.
    auto f = big_image_page(0, font);
    f.content = "q 612 0 0 792 0 0 cm /Im0 Do Q /Fm0 Do";
    f.resources = "<< /XObject << /Im0 10 0 R /Fm0 14 0 R >> >>";
    f.streams[14] = {"/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F2 11 0 R >> >>",
                     "BT /F2 12 Tf " + repeat("(abcdefghi) Tj ", 49) + "ET"};
    auto doc = f.open();
    EXPECT_EQ(scan_page_resources(doc, {3, 0}).text_ops, 49u);
    EXPECT_EQ(classify_page_resources(doc, {3, 0}).scanned, scanned) << font;
  }
  // A second image makes the text count.
  auto p = big_image_page(49, type3);
  // The added image is just 10 x 10, so the big image is still there and the count going from 1 to
  // 2 is what changes the verdict. With one image, the same font and 49 operators the page is
  // scanned.
  p.streams[13] = {image_entries("10", "10"), "\xFF"};
  p.resources = "<< /XObject << /Im0 10 0 R /Im1 13 0 R >> /Font << /F1 11 0 R >> >>";
  auto doc = p.open();
  EXPECT_FALSE(classify_page_resources(doc, {3, 0}).scanned);
}

// 2-byte codes 0x0101 on map to A-Z then a-z: their bytes are no ASCII
// letters, so the shown bytes leave the gate of the sample open.
std::string type0_to_unicode() {
  // Each range holds 26 codes: 0x0101 to 0x011A give A-Z, 0x011B to 0x0134 give a-z. The tests use
  // at most 40 kinds, so the highest code is 0x0128 (the letter n). Its low byte stays below 0x30,
  // where the ASCII digits begin; codes from 0x0130 on would add digits to the shown bytes.
  return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
         "1 begincodespacerange <0000> <FFFF> endcodespacerange "
         "2 beginbfrange <0101> <011A> <0041> <011B> <0134> <0061> endbfrange "
         "endcmap CMapName currentdict /CMap defineresource pop end end";
}
// The font refers to objects 12 and 13, so a document that uses it must supply the map and the
// descendant under those numbers, as path_page does.
const char* kType0Font =
    "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [13 0 R] /ToUnicode 12 0 R >>";
// The descendant has neither widths nor a font program, which leaves the /ToUnicode map as the way
// to decode the text.
const char* kDescendant =
    "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) "
    "/Supplement 0 >> >>";

// `ops` text operators of `per_op` letters of `kinds` kinds each, under
// `paths` path operators.
std::string type0_text(int ops, int per_op, int kinds) {
  // This opening is exactly 12 characters long. Callers drop it with substr(12) to show the same
  // strings under another font selection, so a change to it must be matched there.
  std::string out = "BT /F1 1 Tf ";
  // The counter runs on from one string to the next, so the kinds are spread over the whole text:
  // 13 strings of 3 letters with 40 kinds show 39 different letters, not the same 3 again and
  // again.
  int n = 0;
  for (int i = 0; i < ops; ++i) {
    out += "<";
    for (int j = 0; j < per_op; ++j) {
      char code[8];
      std::snprintf(code, sizeof code, "%04X", 0x0101 + (n++ % kinds));
      out += code;
    }
    out += "> Tj ";
  }
  return out + "ET ";
}

// Objects 11 to 13 are always written, so the font given may be a simple one or kType0Font.
// Callers that need other resources or other content overwrite those fields afterwards.
PagePdf path_page(int paths, const std::string& text, const std::string& font) {
  PagePdf p;
  p.objects[11] = font;
  p.streams[12] = {"", type0_to_unicode()};
  p.objects[13] = kDescendant;
  p.resources = "<< /Font << /F1 11 0 R >> >>";
  // Each repetition holds a single path operator, m, so `paths` is exactly the count the scan
  // should report.
  p.content = repeat("1 1 m ", paths) + text;
  return p;
}

TEST(PageResourceClasses, GateOfTheTextSample) {
  // Two letters a string are too few for real text: wherever the sample
  // runs, it finds vector text.
  const std::string type1 = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  struct Case {
    const char* name;
    int paths, text_ops;
    std::string shown;
    bool vector_text;
  };
  // The gate weighs 200 paths against each text operator and wants at least 1000 paths. In the
  // last two cases one operator stands against 20,000 paths, so the distinct count alone decides:
  // 26 letters and 4 digits make 30 and close the gate. With 29 the sample runs and finds too few
  // letters for real text.
  const std::vector<Case> cases{
      {"1000 paths, 4 text operators (800 < 1000)", 1000, 4, "(ab)", true},
      {"1000 paths, 5 text operators (1000 is not below 1000)", 1000, 5, "(ab)", false},
      {"999 paths, no text", 999, 0, "(ab)", false},
      {"1000 paths, no text", 1000, 0, "(ab)", true},
      {"30 distinct letters and digits shown close the gate", 20000, 1, "(abcdefghijklmnopqrstuvwxyz0123)", false},
      {"29 of them leave it open", 20000, 1, "(abcdefghijklmnopqrstuvwxyz012)", true},
  };
  for (const auto& c : cases) {
    const auto p = path_page(c.paths, "BT /F1 12 Tf " + repeat(c.shown + " Tj ", c.text_ops) + "ET", type1);
    const auto s = p.scan();
    EXPECT_EQ(s.path_ops, static_cast<std::uint32_t>(c.paths)) << c.name;
    EXPECT_EQ(s.vector_text, c.vector_text) << c.name;
  }
}

// A closed gate would also give false, so the gate has to be open for these results to mean
// anything. At most 50 operators x 200 is 10,000, below the 20,000 paths, and the codes contain no
// ASCII letters or digits. The sample itself therefore decides.
TEST(PageResourceClasses, TextSampleOfType0Text) {
  struct Case {
    const char* name;
    std::string text;
    bool vector_text;
  };
  // Two things are needed for real text: at least 40 letters, and enough different ones. Going by
  // these cases 29 kinds suffice and 9 do not, even with 5000 letters. In the last case /F9 has no
  // decoder, so without the restore on Q the letters would be lost and the page would count as
  // vector text.
  const std::vector<Case> cases{
      {"5000 letters of 40 kinds", type0_text(50, 100, 40), false},
      {"39 letters, under the 40 of real text", type0_text(13, 3, 40), true},
      {"40 letters however many shapes", type0_text(10, 4, 40), false},
      {"5000 letters of 29 kinds", type0_text(50, 100, 29), false},
      {"5000 letters of 9 kinds", type0_text(50, 100, 9), true},
      {"a font missing from the resources shows nothing",
       "BT /F9 1 Tf " + type0_text(50, 100, 40).substr(12), true},
      {"a Q restores the decoder of the q", "BT /F1 1 Tf q /F9 1 Tf Q " + type0_text(50, 100, 40).substr(12), false},
  };
  for (const auto& c : cases) {
    const auto p = path_page(20000, c.text, kType0Font);
    const auto s = p.scan();
    EXPECT_EQ(s.vector_text, c.vector_text) << c.name;
  }
}

// Text of a simple font is real text by what it decodes to, as Type0 text
// is: prose or a column of numbers over many shapes stays text.
TEST(PageResourceClasses, TextSampleOfSimpleFontText) {
  const std::string type1 = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  std::string prose = "BT /F1 10 Tf 72 740 Td 14 TL ", numbers = "BT /F1 6 Tf ";
  for (int i = 0; i < 40; ++i) prose += "(The shaded drawing beneath this line is a map of the site.) ' ";
  // The labels 1 to 900 sit on a grid of 30 columns and 30 rows, 20 units apart. They show ten
  // different characters, the digits, which is still enough to count as text.
  for (int i = 0; i < 900; ++i) numbers += "1 0 0 1 " + std::to_string(i % 30 * 20) + " " + std::to_string(i / 30 * 20) +
                                           " Tm (" + std::to_string(i + 1) + ") Tj ";
  struct Case {
    const char* name;
    std::string text;
    bool vector_text;
  };
  // The short last page has 46 letters and passes the 40 needed, "Hello world" has 10 and does
  // not. The 500 times repeated x has length enough but just one kind of letter.
  const std::vector<Case> cases{
      {"40 lines of prose", prose + "ET", false},
      {"900 numbered labels", numbers + "ET", false},
      {"a short last page of a dozen words",
       "BT /F1 12 Tf 72 700 Td (and so the survey ends with the last of the answers given.) Tj ET", false},
      {"one short line", "BT /F1 12 Tf 72 700 Td (Hello world) Tj ET", true},
      {"one letter repeated", "BT /F1 12 Tf 72 700 Td (" + repeat("x", 500) + ") Tj ET", true},
  };
  for (const auto& c : cases) {
    // Enough shapes that the sample runs for every case.
    const auto p = path_page(200000, c.text, type1);
    EXPECT_EQ(p.scan().vector_text, c.vector_text) << c.name;
  }
  // Beside the curves of glyph outlines a line of text is what an outlined
  // page keeps (a printer's slug): three lines are needed.
  const std::string slug = "BT /F1 6 Tf 20 20 Td (9782340-025998_Nephrologie.indb 90 14/09/2018 10:37) Tj ET";
  for (const auto& [text, vector_text] : {std::pair{slug, true}, std::pair{prose + "ET", false}}) {
    // The helper is called for its font objects and resources; its content is replaced twice
    // below, first with curves and then with straight lines, under the same text.
    auto p = path_page(0, text, type1);
    p.content = repeat("1 1 2 2 3 3 c ", 3000) + text;
    EXPECT_EQ(p.scan().vector_text, vector_text) << text.substr(0, 60);
    // The slug holds 42 letters and digits, enough for real text where there are no curves. It is
    // one operator against 6000 paths, so the gate is open here and the sample runs; the same line
    // beside curves gives the opposite verdict.
    p.content = repeat("1 1 m 2 2 l ", 3000) + text;
    EXPECT_FALSE(p.scan().vector_text) << "without curves: " << text.substr(0, 60);
  }
}

TEST(PageResourceClasses, TextSampleFollowsFormsAndInlineFonts) {
  // The letters are shown inside a form (drawn twice) through an inline font
  // dictionary of the form's own resources.
  auto p = path_page(20000, "/Fm0 Do /Fm0 Do", kType0Font);
  // The page itself now names no font, so the letters decode only if the sample looks /F1 up in
  // the form's resources. The inline dictionary still refers to objects 12 and 13, which path_page
  // wrote.
  p.resources = "<< /XObject << /Fm0 14 0 R >> >>";
  std::string inline_font = kType0Font;
  p.streams[14] = {"/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F1 " + inline_font + " >> >>",
                   type0_text(50, 100, 40)};
  // The form is scanned once although it is drawn twice: 50 operators x 200 is 10,000, below
  // 20,000, and the gate opens. Counted per drawing it would be 100 x 200 = 20,000, which closes
  // the gate and gives false without any sample.
  EXPECT_FALSE(p.scan().vector_text);
  // The form's decoder comes from the frame that drew it when the form
  // selects no font of its own.
  auto q = path_page(20000, "BT /F1 1 Tf ET /Fm0 Do", kType0Font);
  q.resources = "<< /Font << /F1 11 0 R >> /XObject << /Fm0 14 0 R >> >>";
  // The form has no /Resources, and substr(12) has cut off its BT and font selection. The letters
  // can be decoded only with the font the page had selected before the Do.
  q.streams[14] = {"/Type /XObject /Subtype /Form /BBox [0 0 1 1]", type0_text(50, 100, 40).substr(12)};
  EXPECT_FALSE(q.scan().vector_text);
}

TEST(FontDecoder, Kinds) {
  PagePdf p;
  p.streams[12] = {"", type0_to_unicode()};
  // A map over the 8 MiB cap, compressed small.
  const std::string huge = type0_to_unicode() + std::string(9u << 20, ' ');
  p.streams[15] = {"/Filter /FlateDecode", testing::PdfBuilder::deflate(huge)};
  p.objects[16] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
  p.objects[17] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 12 0 R >>";
  p.objects[18] = kType0Font;
  p.objects[13] = kDescendant;
  p.objects[19] = "<< /Type /Font /Subtype /Type3 >>";
  p.objects[20] = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 15 0 R >>";
  // A map that does not parse.
  p.objects[21] = "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /ToUnicode 4 0 R >>";
  auto doc = p.open();
  // The font object is looked up and its decoder built afresh on each call, without a cache, which
  // gives the loop at the end something independent to compare the cache with.
  auto decoder = [&](std::uint32_t n) { return build_font_decoder(doc, *doc.object({n, 0})); };
  ASSERT_TRUE(decoder(16));
  EXPECT_EQ(decoder(16)->kind, FontDecoder::Kind::RawBytes);
  ASSERT_TRUE(decoder(17));
  // The font is a Type1 like object 16, but the map takes precedence over reading its bytes
  // directly.
  EXPECT_EQ(decoder(17)->kind, FontDecoder::Kind::ToUnicode);
  EXPECT_FALSE(decoder(17)->is_type0);
  ASSERT_TRUE(decoder(18));
  EXPECT_TRUE(decoder(18)->is_type0);
  EXPECT_FALSE(decoder(19)) << "a Type3 font without a map";
  EXPECT_FALSE(decoder(20)) << "a map over 8 MiB leaves even a Type1 font without a decoder";
  // Object 21 names the page's content stream as its map, and that stream is empty here. Such a
  // map is ignored and the font falls back to its raw bytes, unlike the oversized map above, which
  // leaves no decoder at all.
  ASSERT_TRUE(decoder(21));
  EXPECT_EQ(decoder(21)->kind, FontDecoder::Kind::RawBytes);
  // The cache answers as the builder does, for inline fonts too.
  FontDecoderCache cache(doc);
  // Fonts 19 and 20 have no decoder, so the cache must also give "none" correctly. The second
  // round asks for the same fonts again, when the cache may already hold the answer.
  for (std::uint32_t n : {16u, 17u, 18u, 19u, 20u}) {
    const auto font = *doc.object({n, 0});
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(cache.by_reference({n, 0}, font).has_value(), decoder(n).has_value()) << n;
      EXPECT_EQ(cache.inline_font(font).has_value(), decoder(n).has_value()) << n;
    }
  }
}

// A fixture that cannot be opened fails the test and yields an empty string, so the calling test
// runs on with an empty font program. Binary mode keeps the bytes unchanged on platforms that
// translate line ends.
std::string fixture_program(const std::string& name) {
  std::ifstream in(std::string(VANTRELO_SOURCE_DIR) + "/tests/folioscan/fixtures/fonts/programs/" + name,
                   std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FontDecoder, Type0FontsDecodableWithoutAMap) {
  struct Case {
    const char* name;
    std::string descendant_extra, descriptor_extra;
    bool decodable;
  };
  // In the first case /W lists ten widths from CID 60, that is CIDs 60 to 69 with a median of
  // 64.5, just above 64. In the second the CIDs are 1 to 3. The Macintosh cases show that two
  // things are needed together: an Identity /CIDToGIDMap and a program whose glyphs follow that
  // order.
  const std::vector<Case> cases{
      {"W widths for CIDs with a median above 64", "/W [60 [500 500 500 500 500 500 500 500 500 500]]", "", true},
      {"W widths for small CIDs", "/W [1 [500 500 500]]", "", false},
      {"a TrueType program with a Unicode cmap", "", "/FontFile2 20 0 R", true},
      {"a bare CFF program has no cmap table", "", "/FontFile3 21 0 R", false},
      {"a program that does not parse", "/CIDToGIDMap /Identity", "/FontFile2 22 0 R", false},
      {"no program", "/CIDToGIDMap /Identity", "", false},
      {"a stripped program in the Macintosh glyph order", "/CIDToGIDMap /Identity", "/FontFile2 23 0 R", true},
      {"the same without an Identity CIDToGIDMap", "", "/FontFile2 23 0 R", false},
      {"a stripped program out of that order", "/CIDToGIDMap /Identity", "/FontFile2 24 0 R", false},
  };
  // All five programs are written for every case. What differs is which one the descriptor refers
  // to, if any, and what the descendant adds. The Type0 font has no /ToUnicode, so these are its
  // only means to be decodable.
  for (const auto& c : cases) {
    PagePdf p;
    p.objects[11] = "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [13 0 R] >>";
    p.objects[13] = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /X /FontDescriptor 14 0 R " + c.descendant_extra +
                    " >>";
    p.objects[14] = "<< /Type /FontDescriptor /FontName /X /Flags 4 " + c.descriptor_extra + " >>";
    p.streams[20] = {"", fixture_program("blank.ttf")};
    p.streams[21] = {"/Subtype /Type1C", fixture_program("greek.cff")};
    p.streams[22] = {"", "not a font"};
    p.streams[23] = {"", fixture_program("mac_order.ttf")};
    p.streams[24] = {"", fixture_program("mac_digits.ttf")};
    auto doc = p.open();
    EXPECT_EQ(cid_font_is_decodable(*doc.object({11, 0}), doc), c.decodable) << c.name;
  }
  PagePdf p;
  p.streams[20] = {"", fixture_program("blank.ttf")};
  p.streams[21] = {"", fixture_program("greek.cff")};
  auto doc = p.open();
  // This function takes the reference of the program stream itself, with no font around it. An
  // empty stream (object 4) and a number that is not in the file (99) give false like a program
  // without the table.
  EXPECT_TRUE(font_program_has_unicode_cmap(doc, {20, 0}));
  EXPECT_FALSE(font_program_has_unicode_cmap(doc, {21, 0}));
  EXPECT_FALSE(font_program_has_unicode_cmap(doc, {4, 0}));
  EXPECT_FALSE(font_program_has_unicode_cmap(doc, {99, 0}));
}

TEST(PageResourceScan, FormsAreScannedOncePerPage) {
  struct Case {
    const char* name;
    std::string resources, form_resources;
    std::uint32_t text_ops;
  };
  const std::vector<Case> cases{
      {"one form", "<< /XObject << /Fm0 10 0 R >> >>", "", 3},
      {"one form under two names", "<< /XObject << /Fm0 10 0 R /Fm1 10 0 R >> >>", "", 3},
      {"a form that holds itself", "<< /XObject << /Fm0 10 0 R >> >>", "/Resources << /XObject << /Fm0 10 0 R >> >>",
       3},
      {"a form inside a form", "<< /XObject << /Fm0 10 0 R >> >>", "/Resources << /XObject << /Fm1 11 0 R >> >>", 5},
  };
  // The page content stays empty, so forms are scanned because the resources name them, not
  // because something draws them. Object 11 is in each file but adds its two operators only where
  // form 10 names it.
  for (const auto& c : cases) {
    PagePdf p;
    p.resources = c.resources;
    p.streams[10] = {"/Type /XObject /Subtype /Form /BBox [0 0 1 1] " + c.form_resources,
                     "BT (a) Tj (b) Tj (c) Tj ET"};
    p.streams[11] = {"/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "BT (d) Tj (e) Tj ET"};
    const auto s = p.scan();
    EXPECT_EQ(s.text_ops, c.text_ops) << c.name;
    // Each string shows one letter that no other string shows, so the number of distinct letters
    // equals the number of operators and the same expected value serves both checks.
    EXPECT_EQ(s.distinct_alnum_bytes, c.text_ops) << c.name;
  }
}

TEST(PageResourceScan, FormOverTheCapCountsNothing) {
  PagePdf p;
  p.resources = "<< /XObject << /Fm0 10 0 R /Fm1 11 0 R >> >>";
  // The repeated line is 13 bytes long, so the form decodes to 700,000 x 13 = 9,100,000 bytes from
  // a small compressed stream.
  p.streams[10] = {"/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Filter /FlateDecode",
                   testing::PdfBuilder::deflate(repeat("BT (x) Tj ET\n", 700000))};
  p.streams[11] = {"/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "BT (a) Tj ET"};
  const auto s = p.scan();
  // The one operator and the one letter are those of the small form. Nothing of the big form
  // counts, not even the part that would fit, and it does not stop the scan of the form after it.
  EXPECT_EQ(s.text_ops, 1u);
  EXPECT_EQ(s.distinct_alnum_bytes, 1u);
}

TEST(PageResourceScan, DeeplyNestedFormsDoNotExhaustTheStack) {
  // Deep enough to overflow the stack of a recursive walk under the
  // sanitizers, which the test build runs with.
  constexpr int kDepth = 20000;
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /X 10 0 R >> >> >>");
  // Object 10 + i names object 11 + i as /X in its own resources, and the last form names nothing.
  // The same name on each level leads one form deeper.
  for (int i = 0; i < kDepth; ++i) {
    const std::string next =
        i + 1 < kDepth ? "/Resources << /XObject << /X " + std::to_string(11 + i) + " 0 R >> >>" : "";
    b.set_stream(10 + i, "/Subtype /Form /BBox [0 0 1 1] " + next, "1 1 m");
  }
  auto doc = pdf::Document::open_bytes(b.build());
  ASSERT_TRUE(doc.ok());
  const auto s = scan_page_resources(*doc, {3, 0});
  // Each form holds a single path operator, so a total of 20,000 shows that the walk reached the
  // innermost form and did not stop at some depth.
  EXPECT_EQ(s.path_ops, static_cast<std::uint32_t>(kDepth));
}

}  // namespace
}  // namespace folioscan::detector
