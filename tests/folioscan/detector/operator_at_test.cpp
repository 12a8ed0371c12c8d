// The whole-token operator test and the dictionary lookup by reference.
#include "folioscan/detector/operator_at.h"

#include <gtest/gtest.h>

#include "folioscan/detector/object_lookup.h"
#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::detector {
namespace {

// Positions index into the content, and the name must stand there as a token of its own. In "0cm"
// the digit before position 1 joins the token, and in "/Tj" the solidus makes it a name, so both
// fail, while a closing ")", ">" or "]" may touch the operator. A position at the end of the
// content gives false.
TEST(OperatorAt, WholeTokensOnly) {
  struct Case {
    std::string_view content;
    std::size_t pos;
    std::string_view name;
    bool want;
  };
  using namespace std::string_view_literals;
  // "ET\0q" needs its sv suffix: made from a plain literal, the view would end at the NUL and
  // position 3 would lie outside it.
  for (const Case& c : {Case{"q", 0, "q", true}, Case{"1 0 0 1 0 0 cm", 12, "cm", true}, Case{"0cm", 1, "cm", false},
                        Case{"(a)Tj", 3, "Tj", true}, Case{"<00>Tj", 4, "Tj", true}, Case{"[(a)]TJ", 5, "TJ", true},
                        Case{"BT/F1 1 Tf", 0, "BT", true}, Case{"BT(", 0, "BT", true}, Case{"BT%c", 0, "BT", true},
                        Case{"BT<", 0, "BT", true}, Case{"BT[", 0, "BT", true}, Case{"BTx", 0, "BT", false},
                        Case{"BT)", 0, "BT", false}, Case{"ET\0q"sv, 3, "q", true}, Case{"ET\fq"sv, 3, "q", true},
                        Case{"/Tj", 1, "Tj", false}, Case{"T", 0, "Tj", false}, Case{"Tj", 2, "Tj", false},
                        Case{"", 0, "q", false}, Case{"ab q", 3, "q", true}, Case{"ab q", 2, "q", false}})
    EXPECT_EQ(content_scan::operator_at(c.content, c.pos, c.name), c.want)
        << '"' << c.content << "\" at " << c.pos << " " << c.name;
}

TEST(GetDictionaryOpt, OnlyDictionaries) {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  b.set(3, "42");
  b.set(4, "<< /Kind /Direct >>");
  b.set_stream(5, "/Kind /Stream", "data");
  auto doc = pdf::Document::open_bytes(b.build());
  ASSERT_TRUE(doc.ok());
  // The result is an optional dictionary, so the assertion below has to hold before it is
  // dereferenced.
  auto d = get_dictionary_opt(*doc, {4, 0});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->get("Kind")->name_bytes(), "Direct");
  EXPECT_FALSE(get_dictionary_opt(*doc, {3, 0}));   // a number
  EXPECT_FALSE(get_dictionary_opt(*doc, {9, 0}));   // missing
  // Object 5 does carry a dictionary with /Kind, yet a stream object is not accepted in place of a
  // plain dictionary.
  EXPECT_FALSE(get_dictionary_opt(*doc, {5, 0}));   // a stream
}

}  // namespace
}  // namespace folioscan::detector
