// The load cascade on damaged and disguised inputs: what loads after which
// repair, and the errors the user sees when nothing does.
#include "folioscan/intake/load_cascade.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "../pdf/corpus_dir.h"
#include "../pdf/pdf_builder.h"

namespace folioscan::intake {
namespace {

// Smallest document for the tests to damage: a catalog, a page tree and two pages without content
// streams, since the tests look only at whether it loads and at its page count.
std::string two_page_pdf() {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  b.set(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  return b.build();
}

// A loaded document gives an empty string, so a test that expects a message also fails when the
// input loads after all, and error() is not called on a good result.
std::string error_text(const base::Result<LoadedDocument, Error>& r) { return r.ok() ? "" : r.error().fmt(); }

TEST(LoadCascade, DamagedAndPrefixedFilesLoad) {
  const std::string good = two_page_pdf();
  // Cutting at the last startxref keeps everything before it, so the fourth case is wrong only in
  // its pointer: byte 7 instead of the cross-reference table.
  const auto startxref = good.rfind("startxref\n");
  const struct {
    const char* name;
    std::string input;
  } cases[] = {
      {"as written", good},
      {"100 junk bytes before the header", std::string(100, 'j') + good},
      {"cut inside the end marker", good.substr(0, good.size() - 3) + "  \n"},
      {"wrong startxref", good.substr(0, startxref) + "startxref\n7\n%%EOF\n"},
  };
  for (const auto& c : cases) {
    const auto loaded = load_pdf_bytes(c.input);
    ASSERT_TRUE(loaded.ok()) << c.name << ": " << error_text(loaded);
    EXPECT_EQ(loaded.value().page_count, 2u) << c.name;
  }
}

TEST(LoadCascade, CandidatesAreBuiltOnlyWhereTheyApply) {
  // The partial marker and the blank after it become one whole marker line; a marker already
  // complete, or none at all, gives no candidate.
  EXPECT_EQ(complete_end_marker("abc\n%%EO \n"), "abc\n%%EOF\n");
  EXPECT_FALSE(complete_end_marker("abc\n%%EOF\n"));
  EXPECT_FALSE(complete_end_marker("abc\n"));
  // The table's keyword stands at byte 8, after the eight bytes of the first line, so 8 is
  // appended while the old pointer 9 stays. The xref inside startxref, at byte 22, must not count;
  // the next check has no other and gets no candidate.
  EXPECT_EQ(append_xref_pointer("1 0 obj\nxref\n0 1\nstartxref\n9\n"),
            "1 0 obj\nxref\n0 1\nstartxref\n9\n\nstartxref\n8\n%%EOF\n");
  EXPECT_FALSE(append_xref_pointer("startxref 12 34"));
  std::vector<std::string> list;
  // The last argument is the original input: a candidate must exist, differ from that input and
  // not be listed yet, so four pushes leave one entry.
  push_repair_candidate(list, std::string("a"), "x");
  push_repair_candidate(list, std::string("a"), "x");
  push_repair_candidate(list, std::string("x"), "x");
  push_repair_candidate(list, std::nullopt, "x");
  EXPECT_EQ(list, std::vector<std::string>{"a"});
}

TEST(LoadCascade, ErrorsSayWhatWentWrong) {
  testing::PdfBuilder pageless;
  pageless.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pageless.set(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  const struct {
    std::string input, message;
  } cases[] = {
      {"<!doctype html><p>x", "Not a PDF: file appears to be HTML"},
      {"", "Not a PDF: file is empty"},
      {pageless.build(), "PDF parsing error: document has no readable pages"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text(load_pdf_bytes(c.input)), c.message);
  const auto garbage = load_pdf_bytes("%PDF-1.4\n" + std::string(300, '\x01'));
  EXPECT_FALSE(garbage.ok());
  // A file cut short says what the reader found and that repairing failed.
  const std::string good = two_page_pdf();
  const std::string cut = error_text(load_pdf_bytes(good.substr(0, good.size() / 2)));
  // With position 0, rfind can match only at the start, which makes this a prefix check; the
  // reader's own wording between the two fixed parts is left open.
  EXPECT_EQ(cut.rfind("Invalid PDF structure (", 0), 0u) << cut;
  EXPECT_NE(cut.find("); the repairs tried could not read it"), std::string::npos) << cut;
}

// A load that lists no pages is not the end: the reader's recovery still
// reads a page tree whose second kid loops back to the root.
TEST(LoadCascade, PageTreeLoopingToTheRootStillLoads) {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
  const auto loaded = load_pdf_bytes(b.build());
  ASSERT_TRUE(loaded.ok()) << error_text(loaded);
  // The tree claims 2 pages but object 3 is the one real page, so only a lower bound is checked.
  EXPECT_GE(loaded.value().page_count, 1u);
}

TEST(LoadCascade, DamagedCorpusFilesLoadTheirPages) {
  const struct {
    const char* name;
    std::uint32_t pages;
  } cases[] = {{"pdfplumber_issue-848.pdf", 8}, {"pdfplumber_issue-297-example.pdf", 1}};
  for (const auto& c : cases) {
    ASSERT_TRUE(testing::corpus_has(std::filesystem::path("misc") / c.name));
    const auto path = testing::corpus_dir() / "misc" / c.name;
    // Binary mode keeps the bytes as stored; translated line ends would shift the offsets that a
    // PDF's cross-reference table relies on.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const auto loaded = load_pdf_bytes(bytes.str());
    ASSERT_TRUE(loaded.ok()) << c.name << ": " << error_text(loaded);
    EXPECT_EQ(loaded.value().page_count, c.pages) << c.name;
  }
}

TEST(LoadCascade, PasswordProtectedCorpusFileIsEncrypted) {
  ASSERT_TRUE(testing::corpus_has("misc/pdfplumber_password-example.pdf"));
  const auto path = testing::corpus_dir() / "misc" / "pdfplumber_password-example.pdf";
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(error_text(load_pdf_bytes(bytes.str())), "PDF is encrypted and needs a password to open");
}

}  // namespace
}  // namespace folioscan::intake
