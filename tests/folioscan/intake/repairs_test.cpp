// The repairs made to a loaded document: zero-area form boxes widened, and
// forms whose /BBox numerals no 64-bit parser holds brought back, from the
// file bytes and from object streams.
#include <gtest/gtest.h>

#include <string>

#include "folioscan/intake/form_bbox_repair.h"
#include "folioscan/intake/overlong_numerals.h"
#include "folioscan/pdf/document.h"
#include "../pdf/pdf_builder.h"

namespace folioscan {
namespace {

// Builds small PDFs in memory with broken form boxes, runs the repairs over them and checks what a
// reader then finds. The page helper writes the form as object 4, and the opened document goes to
// the repair. An overlong numeral in the file's own bytes is mended in a copy of equal length that
// has to be opened again, while zero-area boxes and arrays inside an object stream are mended in
// the loaded document itself. The constant is twenty nines, past the signed 64-bit maximum of
// nineteen digits, 9223372036854775807.
const std::string kTwentyNines(20, '9');

// The entries go into the form's dictionary as given, so an empty string yields a form with no
// /BBox at all. The form is always object 4, the number the tests look up, and its stream is
// empty.
testing::PdfBuilder page_with_form(const std::string& form_entries) {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /F1 4 0 R >> >> >>");
  b.set_stream(4, "/Type /XObject /Subtype /Form " + form_entries, "");
  return b;
}

pdf::Document open(const std::string& bytes) {
  auto doc = pdf::Document::open_bytes(bytes);
  EXPECT_TRUE(doc.ok());
  return std::move(doc.value());
}

// A box counts as zero-area when it has exactly four numbers and its width or height is nil: [10
// 20 300 20] has height 20 - 20 = 0. Three or five elements, a name among the numbers or no box at
// all leave the form as it was.
TEST(FormBboxRepair, SelectsOnlyZeroAreaForms) {
  const struct {
    const char* entries;
    bool widened;
  } cases[] = {
      {"/BBox [0 0 0 100]", true},
      {"/BBox [10 20 300 20]", true},
      {"/BBox [0 0 612 792]", false},
      {"/BBox [0 0 0]", false},
      {"/BBox [0 0 0 0 0]", false},
      {"/BBox [0 /A 0 10]", false},
      {"", false},
      {"/BBox 9 0 R", true},
  };
  for (const auto& c : cases) {
    auto b = page_with_form(c.entries);
    // Present in every case, but used just by the one that says /BBox 9 0 R. Resolved, the box is
    // [5 5 5 9], whose width is 5 - 5 = 0.
    b.set(9, "[5 5 5 10 0 R]");  // the fourth element, 9, by reference: zero width
    b.set(10, "9");
    auto doc = open(b.build());
    EXPECT_EQ(intake::form_bbox_repair::widen_zero_area_form_bboxes(doc), c.widened ? 1u : 0u) << c.entries;
    // Read back from the same document, since the repair changes it in place.
    const auto bbox = doc.object({4, 0}).value().get("BBox");
    if (c.widened) {
      ASSERT_TRUE(bbox && bbox->is_array()) << c.entries;
      EXPECT_EQ(bbox->at(0).as_integer(), -1000000);
      EXPECT_EQ(bbox->at(3).as_integer(), 1000000);
    }
  }
  // Referenced elements are resolved before the test; an image is never a form.
  testing::PdfBuilder image;
  image.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  image.set(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  // The box has zero width like the first case above, so /Subtype /Image is what keeps the repair
  // away from it.
  image.set_stream(4, "/Type /XObject /Subtype /Image /BBox [0 0 0 10]", "");
  auto doc = open(image.build());
  EXPECT_EQ(intake::form_bbox_repair::widen_zero_area_form_bboxes(doc), 0u);
}

TEST(OverlongNumerals, FindsOnlyIntegersBeyondSixtyFourBits) {
  using intake::overlong_numerals::find_overlong_numerals;
  using intake::overlong_numerals::OverlongNumeral;
  // The two ends of the signed 64-bit range still fit. The range is uneven, so the negative end is
  // one further from zero than the positive.
  EXPECT_TRUE(find_overlong_numerals("9223372036854775807 -9223372036854775808").empty());
  // A finding holds the start offset, the length in bytes and whether the number is negative. One
  // past the maximum gives offset 0, length 19; in the next line the minus sign is part of the
  // numeral, so it starts at 1, after the bracket, and is 20 long.
  EXPECT_EQ(find_overlong_numerals("9223372036854775808"), (std::vector<OverlongNumeral>{{0, 19, false}}));
  EXPECT_EQ(find_overlong_numerals("[-9223372036854775809]"), (std::vector<OverlongNumeral>{{1, 20, true}}));
  // Long digit runs that are no integers of their own: the fraction of a real, the tail of a word
  // starting with x, and the object number of a reference.
  EXPECT_TRUE(find_overlong_numerals("1." + std::string(30, '1') + " x" + kTwentyNines + " " + kTwentyNines + " 0 R").empty());
  // Masking comes before the search, so digits in a literal string, a hex string or a comment are
  // never taken for numerals.
  const std::string masked = intake::overlong_numerals::mask_strings_and_comments("(" + kTwentyNines + ") <" + kTwentyNines + "> %" + kTwentyNines);
  EXPECT_TRUE(find_overlong_numerals(masked).empty());
  std::string buffer = "+" + kTwentyNines;
  // The replacement fills the old width exactly. The sign and twenty digits take 21 bytes; 1000000
  // takes 7 of them and 14 spaces pad the rest, and the plus sign is gone.
  intake::overlong_numerals::saturate_numeral(buffer, 0, 21, false);
  EXPECT_EQ(buffer, "1000000" + std::string(14, ' '));
}

TEST(OverlongNumerals, FormInTheFileComesBackFromTheSaturatedCopy) {
  const std::string bytes = page_with_form("/BBox [0 0 " + kTwentyNines + " -" + kTwentyNines + "]").build();
  auto doc = open(bytes);
  EXPECT_FALSE(doc.object({4, 0}).ok());  // the reader drops the whole object
  const auto copy = intake::overlong_numerals::saturate_overlong_bbox_numerals(bytes, doc);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->count, 2u);
  // Equal length is what keeps the cross-reference offsets of the copy valid without rewriting the
  // table.
  ASSERT_EQ(copy->bytes.size(), bytes.size());
  // Both numerals are padded by 13 spaces: 20 - 7 for the positive one, 21 - 8 for the negative
  // one, whose minus sign is kept.
  EXPECT_NE(copy->bytes.find("[0 0 1000000" + std::string(13, ' ') + " -1000000" + std::string(13, ' ') + "]"),
            std::string::npos);
  auto reloaded = open(copy->bytes);
  EXPECT_GT(reloaded.object_count(), doc.object_count());
  EXPECT_TRUE(reloaded.object({4, 0}).ok());
}

TEST(OverlongNumerals, LoadedFormsAndLeadingZeroHeadersAreLeftAlone) {
  // The overlong run stands in a comment after the end of the file body and object 4 loads, so
  // there is nothing to bring back and no copy is made.
  const std::string loaded = page_with_form("/BBox [0 0 10 10]").build() + "% " + kTwentyNines + "\n";
  EXPECT_FALSE(intake::overlong_numerals::saturate_overlong_bbox_numerals(loaded, open(loaded)));
  std::string zero = page_with_form("/BBox [0 0 " + kTwentyNines + " 1]").build();
  // The added zero pushes the final j out of the eight replaced bytes, so the header reads "04 0
  // ob" and no later offset moves.
  zero.replace(zero.find("\n4 0 obj"), 8, "\n04 0 ob");  // same length, header no longer matches
  EXPECT_FALSE(intake::overlong_numerals::saturate_overlong_bbox_numerals(zero, open(zero)));
}

TEST(OverlongNumerals, DigitRunsInStreamDataAreNoBoxNumerals) {
  // Stream data is no dictionary: its digits are never saturated, however many.
  const std::string drawing = "0 0 m " + kTwentyNines + " 0 l S";
  auto loaded = page_with_form("/BBox [0 0 10 10]");
  loaded.set_stream(5, "", drawing);
  const std::string plain = loaded.build();
  EXPECT_FALSE(intake::overlong_numerals::saturate_overlong_bbox_numerals(plain, open(plain)));
  // Beside such data, a box numeral of the fewest digits that overflow still
  // comes back.
  auto broken = page_with_form("/BBox [0 0 9223372036854775808 10]");
  broken.set_stream(5, "", drawing);
  const std::string bytes = broken.build();
  const auto copy = intake::overlong_numerals::saturate_overlong_bbox_numerals(bytes, open(bytes));
  ASSERT_TRUE(copy);
  // One, not two: the run in object 5's drawing is passed over although it is longer than the box
  // numeral.
  EXPECT_EQ(copy->count, 1u);
  EXPECT_TRUE(open(copy->bytes).object({4, 0}).ok());
}

// A PDF 1.5 file whose object 7 (the form's /BBox array) sits in an object
// stream, with a cross-reference stream (no compression, W [1 4 2]).
std::string bbox_in_object_stream() {
  const std::string member = "[0 0 " + kTwentyNines + " 10]";
  // The object stream's index: object 7 starts at offset 0 of the data after the index. Its
  // length, 4, becomes /First.
  const std::string header = "7 0 ";
  const std::string objstm_data = header + member;
  std::string out = "%PDF-1.5\n";
  // Indexed by object number. The rows below read it, so the objects have to be added first.
  std::vector<std::size_t> offsets(9, 0);
  const auto add = [&](int n, const std::string& body) {
    offsets[static_cast<std::size_t>(n)] = out.size();
    out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  };
  add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /F1 4 0 R >> >> >>");
  // The form holds a mere reference to its box, so it loads even though the array it names does
  // not.
  add(4, "<< /Type /XObject /Subtype /Form /BBox 7 0 R /Length 0 >>\nstream\n\nendstream");
  add(5, "<< /Type /ObjStm /N 1 /First " + std::to_string(header.size()) + " /Length " +
             std::to_string(objstm_data.size()) + " >>\nstream\n" + objstm_data + "\nendstream");
  std::string rows;
  const auto row = [&](int type, std::uint32_t field2, std::uint16_t field3) {
    testing::PdfBuilder::append_xref_stream_row(rows, type, field2, field3);
  };
  // Taken before object 6 is written, because that object's own row and startxref both need it.
  // With W [1 4 2] a row is 7 bytes, so the eight rows make a /Length of 56.
  const std::size_t xref_at = out.size();
  row(0, 0, 65535);
  for (int n = 1; n <= 5; ++n) row(1, static_cast<std::uint32_t>(offsets[static_cast<std::size_t>(n)]), 0);
  row(1, static_cast<std::uint32_t>(xref_at), 0);  // 6: the xref stream itself
  row(2, 5, 0);                                     // 7: in object stream 5, index 0
  out += "6 0 obj\n<< /Type /XRef /Size 8 /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) +
         " >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  return out;
}

TEST(OverlongNumerals, BboxArrayComesBackFromItsObjectStream) {
  auto doc = open(bbox_in_object_stream());
  ASSERT_TRUE(doc.object({4, 0}).ok());
  EXPECT_FALSE(doc.object({7, 0}).ok());
  EXPECT_EQ(intake::overlong_numerals::missing_bbox_targets(doc), (std::vector<std::uint32_t>{7}));
  // Works on the loaded document: object 7 can be read from it straight afterwards, with no second
  // open.
  EXPECT_EQ(intake::overlong_numerals::recover_bbox_from_object_streams(doc), 1u);
  const auto bbox = doc.object({7, 0});
  ASSERT_TRUE(bbox.ok());
  ASSERT_TRUE(bbox.value().is_array());
  EXPECT_EQ(bbox.value().at(2).as_integer(), 1000000);
  EXPECT_EQ(intake::overlong_numerals::recover_bbox_from_object_streams(doc), 0u);  // nothing missing any more
}

}  // namespace
}  // namespace folioscan
