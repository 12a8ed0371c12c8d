// The classic cross-reference repair: which chains it rewrites, what it
// appends, and the many shapes it must leave alone.
#include "folioscan/intake/xref_repair.h"

#include <gtest/gtest.h>

#include <string>

#include "folioscan/pdf/document.h"
#include "../pdf/pdf_builder.h"

namespace folioscan::intake::xref_repair {
namespace {

// Damages small PDFs in known ways and checks whether the repair appends a rewritten
// cross-reference table or declines by returning nothing. A sound one-page file is the base;
// helpers shorten its table lines, build chains of bare sections or read back the final startxref.
// A successful repair keeps the input as an untouched prefix and puts new sections and a new
// startxref after it.
std::string one_page_pdf() {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  return b.build();
}

// Entry lines ending in a lone line feed, as some producers write them.
std::string with_short_lines(std::string pdf) {
  const auto xref = pdf.rfind("\nxref\n") + 1;  // not the one in "startxref"
  const auto trailer = pdf.find("trailer", xref);
  // The table is cut out so that the erasing cannot touch other parts of the file. Its start stays
  // put, so startxref still points at it.
  std::string table = pdf.substr(xref, trailer - xref);
  // Each entry shrinks from 20 bytes to 19. The search starts at 5, past the "xref" line, and the
  // "0 4" line has no space before its line feed, so it stays whole.
  for (std::size_t at; (at = table.find(" \n", 5)) != std::string::npos;) table.erase(at, 1);
  return pdf.substr(0, xref) + table + pdf.substr(trailer);
}

std::size_t last_startxref_value(const std::string& pdf) {
  const auto at = pdf.rfind("startxref\n");
  // Ten is the length of "startxref" and its line feed; the number parse stops at the first byte
  // that is no digit.
  return std::stoul(pdf.substr(at + 10));
}

TEST(XrefRepair, ShortLinesGainANormalisedTableAfterTheUntouchedInput) {
  const std::string input = with_short_lines(one_page_pdf());
  // Guards the test itself: without a shortened line the repair would have nothing to do.
  ASSERT_NE(input.find("00000 n\n"), std::string::npos);
  const auto repaired = repair_xref(input);
  ASSERT_TRUE(repaired);
  EXPECT_EQ(repaired->substr(0, input.size()), input);
  const std::size_t table = last_startxref_value(*repaired);
  // At or beyond the end of the input. The input ends in a line feed, so the new table may follow
  // it directly.
  ASSERT_GT(table, input.size() - 1);
  EXPECT_EQ(repaired->substr(table, 9), "xref\n0 4\n");
  EXPECT_EQ(repaired->substr(table + 9, 20), "0000000000 65535 f \n");
  const auto trailer = input.substr(input.rfind("<< /Size"), input.rfind(">>") + 2 - input.rfind("<< /Size"));
  EXPECT_NE(repaired->find("trailer\n" + trailer + "\n", table), std::string::npos);
  EXPECT_EQ(repaired->substr(repaired->size() - 7), "\n%%EOF\n");
  auto doc = pdf::Document::open_bytes(*repaired);
  ASSERT_TRUE(doc.ok());
  EXPECT_EQ(doc.value().pages().value().size(), 1u);
}

TEST(XrefRepair, WellFormedTablesNeedNothing) {
  const std::string standard = one_page_pdf();
  std::string crlf = standard;
  const auto xref = crlf.rfind("\nxref\n") + 1;
  // Both ends of the loop are looked up afresh, because each replacement moves the trailer by one
  // byte. Stepping by 3 passes the bytes just written.
  for (std::size_t at = crlf.find(" \n", xref + 5); at < crlf.find("trailer", xref); at = crlf.find(" \n", at + 3))
    crlf.replace(at, 2, " \r\n");
  // The 21-byte lines moved startxref's target only past the table, not before it.
  EXPECT_FALSE(repair_xref(standard));
  EXPECT_FALSE(repair_xref(crlf));
}

// A chain of bare sections (no objects needed) linked newest to oldest.
std::string section_chain(std::size_t sections, bool short_lines, std::string& out_last) {
  // These nine bytes put the first section at offset 9, which the self-naming chain in a later
  // test relies on.
  std::string out = "%PDF-1.4\n";
  std::size_t prev = 0;
  for (std::size_t i = 0; i < sections; ++i) {
    const std::size_t at = out.size();
    out += "xref\n0 1\n0000000000 65535 f";
    out += short_lines ? "\n" : " \n";
    out += "trailer\n<< /Size 1";
    // The oldest section has no /Prev and so ends the chain.
    if (i > 0) out += " /Prev " + std::to_string(prev);
    out += " >>\n";
    prev = at;
  }
  out += "startxref\n" + std::to_string(prev) + "\n%%EOF\n";
  out_last = out;
  return out;
}

TEST(XrefRepair, IncrementalUpdateIsRewrittenOldestFirstAndRelinked) {
  std::string input;
  section_chain(2, true, input);
  const auto repaired = repair_xref(input);
  ASSERT_TRUE(repaired);
  // Searching from the end of the input skips the old sections, which are still there unchanged.
  const auto older = repaired->find("xref\n", input.size());
  const auto newer = repaired->find("xref\n", older + 1);
  ASSERT_NE(newer, std::string::npos);
  EXPECT_NE(repaired->find("<< /Size 1 >>", older), std::string::npos);
  // The link names the older section's new offset, not the one it had in the input; otherwise the
  // chain would lead back to the short lines.
  EXPECT_NE(repaired->find("/Prev " + std::to_string(older) + " >>", newer), std::string::npos);
  EXPECT_EQ(last_startxref_value(*repaired), newer);
}

TEST(XrefRepair, ChainLengthLimit) {
  std::string input;
  // A chain of exactly the limit is still repaired; one section more and the whole file is
  // declined, with no partial rewrite.
  section_chain(kMaxSections, true, input);
  EXPECT_TRUE(repair_xref(input));
  section_chain(kMaxSections + 1, true, input);
  EXPECT_FALSE(repair_xref(input));
}

TEST(XrefRepair, GarbageAtTheLastStartxrefFallsBackToAnEarlierOne) {
  const std::string good = with_short_lines(one_page_pdf());
  // A later startxref naming the middle of object 1.
  const std::string input = good + "startxref\n" + std::to_string(good.find("/Type /Catalog")) + "\n%%EOF\n";
  EXPECT_TRUE(repair_xref(input));
}

TEST(XrefRepair, ShapesThatGiveNoCandidate) {
  const std::string shortened = with_short_lines(one_page_pdf());
  // Replaces everything from the last startxref on, so the table stays as it was and just the
  // place pointed at differs.
  const auto retarget = [&](const std::string& pdf, std::size_t offset) {
    const auto at = pdf.rfind("startxref\n");
    return pdf.substr(0, at) + "startxref\n" + std::to_string(offset) + "\n%%EOF\n";
  };
  std::string cycle;
  section_chain(1, true, cycle);
  cycle.replace(cycle.find("<< /Size 1 >>"), 13, "<< /Size 1 /Prev 9 >>");  // names itself
  std::string huge_count = shortened;
  // Two billion entries are claimed where four lines follow. At 20 bytes an entry the new table
  // would be some 40 GB, so the count has to be refused.
  huge_count.replace(huge_count.rfind("xref\n0 4"), 8, "xref\n0 2000000000");
  std::string indented_other = shortened;
  indented_other.replace(indented_other.rfind("startxref"), 9, "x startxref");
  const struct {
    const char* name;
    std::string input;
  } cases[] = {
      {"empty", ""},
      {"no startxref", "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n"},
      {"points at an object header (xref stream)", retarget(shortened, shortened.find("1 0 obj"))},
      {"hybrid trailer",
       [&] {
         std::string s = shortened;
         // The trailer stands after the table, so the inserted key shifts neither the objects nor
         // the section's start.
         s.replace(s.rfind("/Root"), 5, "/XRefStm 12 /Root");
         return s;
       }()},
      {"cycle through /Prev", cycle},
      {"forged entry count", huge_count},
      {"startxref preceded by another byte on its line", indented_other},
      {"offset beyond the file", retarget(shortened, shortened.size() + 10)},
  };
  for (const auto& c : cases) EXPECT_FALSE(repair_xref(c.input)) << c.name;
}

TEST(XrefRepair, IndentedStartxrefAndMissingEofAreAccepted) {
  std::string input = with_short_lines(one_page_pdf());
  input.replace(input.rfind("startxref"), 9, " \tstartxref");
  EXPECT_TRUE(repair_xref(input));
  std::string no_eof = with_short_lines(one_page_pdf());
  no_eof.erase(no_eof.rfind("%%EOF"));
  // The file now ends in the last digit of the startxref value, so the repair has to put a line
  // feed of its own before "xref".
  no_eof.pop_back();  // no final line feed either
  const auto repaired = repair_xref(no_eof);
  ASSERT_TRUE(repaired);
  EXPECT_EQ(repaired->substr(no_eof.size(), 6), "\nxref\n");
}

TEST(XrefRepair, DictionaryReaders) {
  // The escaped parenthesis does not close the string, and two spaces follow the outer /Prev: the
  // returned offset is that of the value itself.
  const std::string nested = "<< /A [1 (x\\)) 2] /B << /Prev 1 >> /Prev  42 >>";
  const auto prev = find_dict_key(nested, "/Prev");
  ASSERT_TRUE(prev);
  EXPECT_EQ(nested.substr(*prev, 2), "42");  // the nested /Prev is not a key of this dictionary
  // The three tokens 1 0 R are one value. Taking the 1 alone would put keys and values out of step
  // and lose /Prev.
  const std::string reference = "<< /A 1 0 R /Prev 7 >>";
  EXPECT_EQ(reference.substr(*find_dict_key(reference, "/Prev"), 1), "7");
  EXPECT_FALSE(find_dict_key("<< /A 1 0 R /B 2 >>", "/Prev"));
  // The open string swallows the closing brackets, so the dictionary has no end.
  EXPECT_FALSE(dict_extent("<< /A (unterminated >>", 0));
  // The first >> after the percent sign belongs to a comment that runs to the line feed. The
  // extent ends just past the real closing brackets.
  const std::string commented = "<< /A <00> /B <</C 1>> % >> c\n >> tail";
  EXPECT_EQ(dict_extent(commented, 0)->second, commented.find(" tail"));
  // Forty nested arrays are balanced but deeper than the reader will follow, so it gives up
  // instead of recursing on.
  const std::string deep = std::string(40, '[') + std::string(40, ']');
  EXPECT_FALSE(skip_value(deep, 0, 0).first);
}

}  // namespace
}  // namespace folioscan::intake::xref_repair
