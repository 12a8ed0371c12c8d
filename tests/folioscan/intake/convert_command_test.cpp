// `folioscan convert` on inputs that are no PDF: the message says what they
// look like, the exit status is 1; junk before the header still converts.
// With -o: an output that is the input is refused, the file written takes the
// umask, and a failed run leaves nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../pdf/pdf_builder.h"
#include "../pdf/run_folioscan.h"
#include "support/remove_folder.h"

namespace folioscan {
namespace {

namespace fs = std::filesystem;

class ConvertCommandTest : public ::testing::Test {
 protected:
  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("folioscan-convert-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { test_support::remove_folder(dir_); }
  fs::path dir_;
};

TEST_F(ConvertCommandTest, InputsThatAreNoPdfSayWhatTheyAre) {
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"page.html", "<!DOCTYPE html><html><body>x</body></html>", "Not a PDF: file appears to be HTML"},
      {"image.png", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR", "Not a PDF: file appears to be a PNG image"},
      {"tiny.jpg", "\xFF\xD8\xFF", "Not a PDF: file appears to be a JPEG image"},
      {"report.docx", std::string("PK\x03\x04", 4) + "[Content_Types].xml",
       "Not a PDF: file appears to be a ZIP archive (possibly an Office document)"},
      {"list.json", "[1]", "Not a PDF: file appears to be JSON"},
      {"feed.xml", "<?xml version=\"1.0\"?><a/>", "Not a PDF: file appears to be XML"},
      {"empty.pdf", "", "Not a PDF: file is empty"},
      {"prose.pdf", "Nothing but a few words of prose.", "Not a PDF: file appears to be plain text"},
      {"random.pdf", std::string("\x01\x9C\x02\xF7\x03\x88\x04\x00\x05\xEE", 10), "Not a PDF: file is not a PDF"},
  };
  for (const auto& c : cases) {
    int code = 0;
    const auto out = testing::run_folioscan("convert '" + write(c.name, c.bytes).string() + "' 2>&1", code);
    EXPECT_EQ(code, 1) << c.name;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.name << ": " << out;
  }
}

TEST_F(ConvertCommandTest, JunkBeforeTheHeaderIsDropped) {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
           "/Resources << /Font << /F1 5 0 R >> >> >>");
  b.set_stream(4, "", "BT /F1 12 Tf 20 200 Td (Prefixed file text) Tj ET");
  b.set(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  int code = 0;
  const auto out = testing::run_folioscan("convert '" + write("prefixed.pdf", std::string(100, 'j') + b.build()).string() + "'", code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("Prefixed file text"), std::string::npos) << out;
  // The whole result record: page numbers from 1, the page's text and verdict.
  const auto json = testing::run_folioscan("convert '" + (dir_ / "prefixed.pdf").string() + "' --json", code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(json.rfind("{\"pages\":[{\"page\":1,\"markdown\":\"", 0), 0u) << json;
  EXPECT_NE(json.find("\"needs_ocr\":false"), std::string::npos) << json;
  EXPECT_NE(json.find("\"ocr_pages\":[]"), std::string::npos) << json;
}

std::string one_page_pdf(const std::string& content) {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
           "/Resources << /Font << /F1 5 0 R >> >> >>");
  b.set_stream(4, "", content);
  b.set(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  return b.build();
}

// Lines of prose set one under another, each shifted by `shift` letters.
std::string prose_lines(int shift) {
  const char* lines[] = {
      "The patent describes a method for joining two sheets of metal without heat.",
      "A press holds the sheets while a rotating tool stirs the softened edges together,",
      "and the joint that results is stronger than a weld made in the usual way.",
      "The inventors claim the tool, the press and the order of the steps, and they",
      "describe several shapes of tool for thin and for thick sheets of metal.",
  };
  std::string out = "BT /F1 11 Tf 72 700 Td 14 TL\n";
  for (const char* line : lines) {
    std::string shifted;
    for (const char* c = line; *c; ++c) {
      char ch = *c;
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>('a' + (ch - 'a' + shift) % 26);
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>('A' + (ch - 'A' + shift) % 26);
      shifted += ch;
    }
    out += "(" + shifted + ") Tj T*\n";
  }
  return out + "ET";
}

// Pages whose text the Markdown leaves out are named on standard error; the
// output and the exit status stay those of a conversion.
TEST_F(ConvertCommandTest, PagesForRecognitionAreNamedOnStandardError) {
  int code = 0;
  const auto plain = write("plain.pdf", one_page_pdf(prose_lines(0)));
  const auto shifted = write("shifted.pdf", one_page_pdf(prose_lines(3)));
  const auto blank = write("blank.pdf", one_page_pdf(""));
  auto out = testing::run_folioscan("convert '" + plain.string() + "' 2>&1", code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out.find("recognition"), std::string::npos) << out;
  // Letters that read like no language are written, with a note to check them.
  out = testing::run_folioscan("convert '" + shifted.string() + "' 2>&1 >/dev/null", code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out,
            "folioscan convert: page 1 may hold garbled text (its letters read like no language; the text is kept)\n");
  out = testing::run_folioscan("convert '" + blank.string() + "' 2>&1 >/dev/null", code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(out, "folioscan convert: page 1 needs recognition (no usable text)\n");
}

// A paragraph that opens with a page reference is text; a line that is only
// a page label between blank lines is not.
TEST_F(ConvertCommandTest, PageReferencesStayAndPageLabelsGo) {
  const std::string content =
      "BT /F1 11 Tf 72 700 Td (The figures below come from the annual report of the company.) Tj ET\n"
      "BT /F1 11 Tf 72 640 Td (Page 3 shows the figures for the year, which rose by a tenth.) Tj ET\n"
      "BT /F1 11 Tf 72 580 Td (The last paragraph closes the page with a few more words.) Tj ET\n"
      "BT /F1 11 Tf 290 60 Td (Page 7 of 9) Tj ET";
  int code = 0;
  const auto out = testing::run_folioscan("convert '" + write("refs.pdf", one_page_pdf(content)).string() + "'", code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(out.find("Page 3 shows the figures for the year"), std::string::npos) << out;
  EXPECT_EQ(out.find("Page 7 of 9"), std::string::npos) << out;
}

TEST_F(ConvertCommandTest, ArgumentsAreRefusedWithTheirReason) {
  const auto pdf = write("one.pdf", one_page_pdf(prose_lines(0)));
  const struct {
    std::string args;
    int code;
    const char* message;
  } cases[] = {
      {"--pages 0", 2, "bad page list '0': pages count from 1"},
      {"--pages ''", 2, "bad page list '': the list names no page"},
      {"--pages 1,", 2, "bad page list '1,': an empty entry between commas"},
      {"--pages 3-2", 2, "bad page list '3-2': the range 3-2 runs backwards"},
      {"--pages x", 2, "bad page list 'x': 'x' is not a page number"},
      {"--pages 2", 1, "page 2 is past the last page (the document has 1)"},
  };
  for (const auto& c : cases) {
    int code = 0;
    const auto out = testing::run_folioscan("convert '" + pdf.string() + "' " + c.args + " 2>&1", code);
    EXPECT_EQ(code, c.code) << c.args;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
  }
  int code = 0;
  const auto folder = testing::run_folioscan("convert '" + dir_.string() + "' 2>&1", code);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(folder, "folioscan convert: " + dir_.string() + ": is a folder, not a PDF file\n");
}

std::string file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The names in the folder, sorted.
std::vector<std::string> folder_names(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// An output that is the input, by its own name or through a link, is refused
// before anything is written: the PDF stays as it was.
TEST_F(ConvertCommandTest, AnOutputThatIsTheInputIsRefused) {
  const auto pdf = write("doc.pdf", one_page_pdf(prose_lines(0)));
  const std::string before = file_bytes(pdf);
  fs::create_hard_link(pdf, dir_ / "hard.pdf");
  fs::create_symlink(pdf, dir_ / "soft.pdf");
  fs::create_directories(dir_ / "sub");
  for (const fs::path& out : {pdf, dir_ / "hard.pdf", dir_ / "soft.pdf", dir_ / "sub" / ".." / "doc.pdf"}) {
    int code = 0;
    const auto err = testing::run_folioscan("convert '" + pdf.string() + "' -o '" + out.string() + "' 2>&1", code);
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(err.find("the output is the input file"), std::string::npos) << out << ": " << err;
    EXPECT_EQ(file_bytes(pdf), before) << out;
  }
  // Through a link the input itself is named as the output too.
  int code = 0;
  testing::run_folioscan("convert '" + (dir_ / "soft.pdf").string() + "' -o '" + pdf.string() + "' 2>&1", code);
  EXPECT_EQ(code, 2);
  EXPECT_EQ(file_bytes(pdf), before);
  EXPECT_EQ(folder_names(dir_), (std::vector<std::string>{"doc.pdf", "hard.pdf", "soft.pdf", "sub"}));
  // Standard input redirected from the output file is the input too, by any
  // of its names.
  for (const fs::path& out : {pdf, dir_ / "hard.pdf", dir_ / "soft.pdf"}) {
    code = 0;
    const auto err =
        testing::run_folioscan("convert - -o '" + out.string() + "' < '" + pdf.string() + "' 2>&1", code);
    EXPECT_EQ(code, 2) << out;
    EXPECT_NE(err.find("the output is the input file"), std::string::npos) << out << ": " << err;
    EXPECT_EQ(file_bytes(pdf), before) << out;
  }
  // Standard input from another file still writes the output.
  const auto copy = write("copy.pdf", before);
  code = 0;
  testing::run_folioscan("convert - -o '" + (dir_ / "from-stdin.md").string() + "' < '" + copy.string() + "' 2>&1",
                         code);
  EXPECT_EQ(code, 0);
  EXPECT_NE(file_bytes(dir_ / "from-stdin.md").find("The patent describes a method"), std::string::npos);
}

// -o files get 0666 less the umask, as a shell redirection would give them.
TEST_F(ConvertCommandTest, OutputFilesTakeTheUmask) {
  const auto pdf = write("doc.pdf", one_page_pdf(prose_lines(0)));
  const struct {
    mode_t umask;
    fs::perms mode;
  } cases[] = {
      {022, static_cast<fs::perms>(0644)},
      {002, static_cast<fs::perms>(0664)},
      {077, static_cast<fs::perms>(0600)},
      {000, static_cast<fs::perms>(0666)},
  };
  for (const auto& c : cases) {
    const fs::path out = dir_ / ("out-" + std::to_string(c.umask) + ".md");
    int code = 0;
    // The program inherits the umask of this test process.
    const mode_t saved = ::umask(c.umask);
    testing::run_folioscan("convert '" + pdf.string() + "' -o '" + out.string() + "' 2>&1", code);
    ::umask(saved);
    EXPECT_EQ(code, 0) << c.umask;
    EXPECT_EQ(fs::status(out).permissions(), c.mode) << c.umask;
    EXPECT_NE(file_bytes(out).find("The patent describes a method"), std::string::npos) << c.umask;
  }
}

// An existing -o file that is replaced keeps its permissions, whatever the
// umask would give a new one.
TEST_F(ConvertCommandTest, AReplacedOutputKeepsItsMode) {
  const auto pdf = write("doc.pdf", one_page_pdf(prose_lines(0)));
  for (const auto mode : {static_cast<fs::perms>(0600), static_cast<fs::perms>(0640), static_cast<fs::perms>(0664)}) {
    const fs::path out = dir_ / "kept.md";
    {
      std::ofstream(out) << "earlier output\n";
    }
    fs::permissions(out, mode);
    const mode_t saved = ::umask(022);
    int code = 0;
    testing::run_folioscan("convert '" + pdf.string() + "' -o '" + out.string() + "' 2>&1", code);
    ::umask(saved);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fs::status(out).permissions(), mode);
    EXPECT_NE(file_bytes(out).find("The patent describes a method"), std::string::npos);
  }
}

// A run that fails leaves the folder as it was: no half file, no temporary
// file, an existing OUT unchanged.
TEST_F(ConvertCommandTest, AFailedRunLeavesNoFileBehind) {
  const auto pdf = write("doc.pdf", one_page_pdf(prose_lines(0)));
  const auto junk = write("junk.pdf", "Nothing but a few words of prose.");
  const auto kept = write("kept.md", "earlier output\n");
  fs::create_directories(dir_ / "folder.md");
  const struct {
    fs::path input;
    fs::path out;
  } cases[] = {
      {junk, dir_ / "new.md"},        // no PDF: nothing to write
      {junk, kept},                   // the earlier output stays
      {pdf, dir_ / "folder.md"},      // the rename over a folder fails
      {pdf, dir_ / "none" / "x.md"},  // no such folder
  };
  for (const auto& c : cases) {
    int code = 0;
    testing::run_folioscan("convert '" + c.input.string() + "' -o '" + c.out.string() + "' 2>/dev/null", code);
    EXPECT_EQ(code, 1) << c.out;
    EXPECT_EQ(folder_names(dir_), (std::vector<std::string>{"doc.pdf", "folder.md", "junk.pdf", "kept.md"}))
        << c.out;
    EXPECT_EQ(file_bytes(kept), "earlier output\n");
    EXPECT_TRUE(fs::is_empty(dir_ / "folder.md"));
  }
}

// Pages are written as they are finished: a write that fails is reported
// once, after the conversion, with the exit status 1.
TEST_F(ConvertCommandTest, AFailedWriteIsReported) {
  const auto pdf = write("doc.pdf", one_page_pdf(prose_lines(0)));
  int code = 0;
  const auto err = testing::run_folioscan("convert '" + pdf.string() + "' 2>&1 >/dev/full", code);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err, "folioscan convert: cannot write the output: No space left on device\n");
}

// An OUT that is a symbolic link (or a chain of them, or one whose target is
// still missing) stays a link: the file it names gets the output, written
// beside that file. A loop of links is refused and nothing is written.
TEST_F(ConvertCommandTest, AnOutputLinkStaysALink) {
  const auto pdf = write("doc.pdf", one_page_pdf(prose_lines(0)));
  fs::create_directories(dir_ / "real");
  const auto target = write("real/out.md", "earlier output\n");
  fs::create_symlink("real/out.md", dir_ / "link.md");
  fs::create_symlink(dir_ / "link.md", dir_ / "chain.md");
  fs::create_symlink("real/new.md", dir_ / "dangling.md");
  const struct {
    fs::path out;
    fs::path written;
  } cases[] = {
      {dir_ / "link.md", target},
      {dir_ / "chain.md", target},
      {dir_ / "dangling.md", dir_ / "real" / "new.md"},
  };
  for (const auto& c : cases) {
    int code = 0;
    testing::run_folioscan("convert '" + pdf.string() + "' -o '" + c.out.string() + "' 2>&1", code);
    EXPECT_EQ(code, 0) << c.out;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(c.out))) << c.out;
    EXPECT_NE(file_bytes(c.written).find("The patent describes a method"), std::string::npos) << c.out;
  }
  EXPECT_EQ(folder_names(dir_ / "real"), (std::vector<std::string>{"new.md", "out.md"}));

  fs::create_symlink("loop-b.md", dir_ / "loop-a.md");
  fs::create_symlink("loop-a.md", dir_ / "loop-b.md");
  int code = 0;
  const auto err =
      testing::run_folioscan("convert '" + pdf.string() + "' -o '" + (dir_ / "loop-a.md").string() + "' 2>&1", code);
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("loop-a.md"), std::string::npos) << err;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir_ / "loop-a.md")));
}

TEST_F(ConvertCommandTest, HelpAndUnknownCommands) {
  int code = 0;
  for (const char* args : {"--help", "help", "convert --help", "-h"}) {
    const auto out = testing::run_folioscan(std::string(args) + " 2>/dev/null", code);
    EXPECT_EQ(code, 0) << args;
    for (const char* command : {"convert", "dump-items", "fonts", "tables", "render-items"})
      EXPECT_NE(out.find(std::string("  ") + command + " "), std::string::npos) << args << ": " << out;
  }
  for (const char* args : {"frobnicate", ""}) {
    const auto out = testing::run_folioscan(std::string(args) + " 2>&1", code);
    EXPECT_EQ(code, 2) << args;
    EXPECT_NE(out.find("usage: folioscan COMMAND"), std::string::npos) << args << ": " << out;
  }
}

}  // namespace
}  // namespace folioscan
