// Opening, objects, references, pages, inherited fonts and the xref table.
#include "folioscan/pdf/document.h"

#include <gtest/gtest.h>

#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::pdf {
namespace {

using testing::PdfBuilder;

// Two pages under one /Pages node whose resources both pages inherit; page 2
// overrides them with its own.
std::string two_page_pdf() {
  PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Resources 5 0 R >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  b.set(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] "
           "/Resources << /Font << /F9 << /Type /Font /Subtype /Type1 /BaseFont /Courier >> >> >> >>");
  // F2 stands before F1 so that a test can tell byte order from file order. Object 99 is never
  // set, and /Num holds an integer, so neither /Bad nor /Num can count as a font.
  b.set(5, "<< /Font << /F2 6 0 R /F1 7 0 R /Bad 99 0 R /Num 5 >> >>");
  b.set(6, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /Widths 8 0 R >>");
  // The C++ literal's double backslash puts a single one in the PDF, where it escapes the
  // parenthesis: the string's bytes are "a)b", three characters.
  b.set(7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Size 3.5 /Flag true /Str (a\\)b) >>");
  b.set(8, "[250 0 300]");
  return b.build();
}

// Empty bytes, junk bytes and a path that does not exist all give the same error kind, Open. Each
// ASSERT_FALSE comes first because error() is only meaningful on a failed result.
TEST(PdfDocument, OpensAndRefusesBadInput) {
  EXPECT_TRUE(Document::open_bytes(two_page_pdf()).ok());
  auto empty = Document::open_bytes("");
  ASSERT_FALSE(empty.ok());
  EXPECT_EQ(empty.error().kind, ErrorKind::Open);
  auto junk = Document::open_bytes("this is not a pdf at all");
  ASSERT_FALSE(junk.ok());
  EXPECT_EQ(junk.error().kind, ErrorKind::Open);
  auto missing = Document::open_file("/nonexistent/file.pdf");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().kind, ErrorKind::Open);
}

TEST(PdfDocument, TypedAccessorsDoNotFollowReferences) {
  auto doc = Document::open_bytes(two_page_pdf());
  ASSERT_TRUE(doc.ok());
  auto font = doc->object({6, 0});
  ASSERT_TRUE(font.ok());
  EXPECT_TRUE(font->is_dictionary());
  auto widths = font->get("Widths");
  ASSERT_TRUE(widths);
  EXPECT_TRUE(widths->is_reference());
  EXPECT_FALSE(widths->is_array());
  EXPECT_EQ(widths->reference_id(), (ObjectId{8, 0}));
  // Lookups look through the reference, kind tests do not.
  EXPECT_EQ(widths->size(), 3u);
  Object w = widths->resolved();
  EXPECT_TRUE(w.is_array());
  EXPECT_EQ(w.at(2).as_integer(), 300);
  // An index past the end, here 7 in an array of three, gives the null object and not a failure.
  EXPECT_TRUE(w.at(7).is_null());
  EXPECT_EQ(font->get("FirstChar")->as_integer(), 32);
  // as_real and as_integer each accept only their own kind of number; as_number also takes an
  // integer, so 32 reads as 32.0.
  EXPECT_FALSE(font->get("FirstChar")->as_real());
  EXPECT_EQ(font->get("FirstChar")->as_number(), 32.0);
  EXPECT_EQ(font->get("BaseFont")->name_bytes(), "Arial");
  EXPECT_FALSE(font->get("Missing"));

  auto helv = doc->object({7, 0});
  ASSERT_TRUE(helv.ok());
  EXPECT_EQ(helv->get("Size")->as_real(), 3.5);
  EXPECT_FALSE(helv->get("Size")->as_integer());
  EXPECT_EQ(helv->get("Flag")->as_bool(), true);
  EXPECT_EQ(helv->get("Str")->string_bytes(), "a)b");
  EXPECT_FALSE(helv->get("Str")->name_bytes());
}

TEST(PdfDocument, MissingObjectsAndDanglingReferences) {
  auto doc = Document::open_bytes(two_page_pdf());
  ASSERT_TRUE(doc.ok());
  auto none = doc->object({42, 0});
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().kind, ErrorKind::NotFound);
  auto res = doc->object({5, 0});
  ASSERT_TRUE(res.ok());
  // A reference to an object the file lacks is the null object, so the entry
  // reads as missing, as PDF defines it.
  EXPECT_FALSE(res->get("Font")->get("Bad"));
  auto num = res->get("Font")->get("Num");
  ASSERT_TRUE(num);
  // The entry exists, so get() returns it; the failure comes only when the integer 5 is asked for
  // as a dictionary.
  auto d = doc->resolve_dict(*num);
  ASSERT_FALSE(d.ok());
  EXPECT_EQ(d.error().kind, ErrorKind::WrongType);
}

TEST(PdfDocument, PagesAndInheritedFonts) {
  auto doc = Document::open_bytes(two_page_pdf());
  ASSERT_TRUE(doc.ok());
  auto pages = doc->pages();
  ASSERT_TRUE(pages.ok());
  ASSERT_EQ(pages->size(), 2u);
  EXPECT_EQ((*pages)[0].number, 1u);
  EXPECT_EQ((*pages)[0].id, (ObjectId{3, 0}));

  auto fonts1 = doc->page_fonts((*pages)[0]);
  ASSERT_TRUE(fonts1.ok());
  std::vector<std::string> names;
  for (auto& [n, f] : *fonts1) names.push_back(n);
  // Only entries that are (or resolve to) dictionaries, in byte order.
  EXPECT_EQ(names, (std::vector<std::string>{"F1", "F2"}));
  auto res1 = doc->page_resources((*pages)[0]);
  ASSERT_TRUE(res1.ok());
  // Page 1 has no /Resources of its own, so own is empty and the parent's dictionary is reported
  // by its object id, 5 0.
  EXPECT_FALSE(res1->own);
  EXPECT_EQ(res1->inherited, (std::vector<ObjectId>{{5, 0}}));

  auto fonts2 = doc->page_fonts((*pages)[1]);
  ASSERT_TRUE(fonts2.ok());
  // The page's own /Resources replace the inherited ones whole: F1 and F2 are not merged in beside
  // F9.
  ASSERT_EQ(fonts2->size(), 1u);
  EXPECT_EQ(fonts2->begin()->first, "F9");
}

TEST(PdfDocument, CyclicParentChainEnds) {
  PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Parent 4 0 R >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>");
  // Objects 2 and 4 name each other as /Parent, which closes the loop. The resources are written
  // inline, so they have no object id to be listed by.
  b.set(4, "<< /Type /Pages /Kids [2 0 R] /Count 1 /Parent 2 0 R /Resources << >> >>");
  auto doc = Document::open_bytes(b.build());
  ASSERT_TRUE(doc.ok());
  // The page is put together by hand from object 3, so the test reaches the parent walk without
  // going through pages().
  Page p;
  p.dict = *doc->object({3, 0});
  auto res = doc->page_resources(p);
  ASSERT_TRUE(res.ok());
  // The chain runs 3, 2, 4 and back to 2. Only object 4 has resources, and a count of one shows
  // that they were not collected again on a second round.
  EXPECT_EQ(res->inherited_dicts.size(), 1u);
}

TEST(PdfDocument, TrailerAndXref) {
  auto doc = Document::open_bytes(two_page_pdf());
  ASSERT_TRUE(doc.ok());
  EXPECT_TRUE(doc->trailer().get("Root")->is_reference());
  auto e = doc->xref_entry(6);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->type, XrefEntryType::Uncompressed);
  EXPECT_GT(e->offset, 0);
  EXPECT_FALSE(doc->xref_entry(1000));
  // The builder set objects 1 to 8; the lower bound leaves room for an entry for object 0.
  EXPECT_GE(doc->xref_table().size(), 8u);
}

}  // namespace
}  // namespace folioscan::pdf
