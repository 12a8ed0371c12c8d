// `folioscan convert` on inputs that are no PDF: the message says what they
// look like, the exit status is 1; junk before the header still converts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../pdf/pdf_builder.h"
#include "../pdf/run_folioscan.h"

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
  void TearDown() override { fs::remove_all(dir_); }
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

}  // namespace
}  // namespace folioscan
