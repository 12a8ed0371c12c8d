// Header search and the messages for inputs that are not PDFs.
#include "folioscan/intake/sniff.h"

#include <gtest/gtest.h>

#include <string>

namespace folioscan::intake {
namespace {

TEST(FindPdfHeader, GradesCandidates) {
  const struct {
    const char* name;
    std::string input;
    std::optional<std::size_t> expected;
  } cases[] = {
      {"perfect at 0", "%PDF-1.7\n%%EOF", 0},
      {"too short", "%PDF", std::nullopt},
      {"mid-line letters lose to a later perfect one", "xx%PDF-abc\n" + std::string(29, 'j') + "\n%PDF-1.4\n", 41},
      {"a digit beats a letter", std::string(10, 'j') + "%PDF-x" + std::string(4, 'j') + "%PDF-1x", 20},
      {"the first of two digit candidates", "a%PDF-1x b%PDF-2x", 1},
      {"nothing after the header still counts", "junk %PDF-", 5},
      {"beyond the search", std::string(2000, 'j') + "\n%PDF-1.4\n", std::nullopt},
      {"hundred junk bytes", std::string(100, '\0') + "%PDF-1.4\n", 100},
  };
  for (const auto& c : cases) EXPECT_EQ(find_pdf_header(c.input), c.expected) << c.name;
}

// No message means the input passes as a PDF. Leading white space, a byte order mark and letter
// case do not hide a markup type, yet an opening "<" alone is not enough: "<% template %>" is
// plain text. A header beyond the search distance does not count here either.
TEST(SniffInputKind, Messages) {
  const struct {
    std::string input;
    std::optional<std::string_view> expected;
  } cases[] = {
      {"%PDF-1.4\n", std::nullopt},
      {"", "file is empty"},
      {"  \n<!DOCTYPE HTML><html>", "file appears to be HTML"},
      {"<body>x</body>", "file appears to be HTML"},
      {"\xEF\xBB\xBF<?XML version='1.0'?>", "file appears to be XML"},
      {"<svg/>", "file appears to be XML"},
      {"[1]", "file appears to be JSON"},
      {"{\"a\":1}", "file appears to be JSON"},
      {"\x89PNG\r\n\x1a\n", "file appears to be a PNG image"},
      {"\xFF\xD8\xFF", "file appears to be a JPEG image"},
      {std::string("PK\x03\x04", 4) + "word/document.xml", "file appears to be a ZIP archive (possibly an Office document)"},
      {"<% template %> some words", "file appears to be plain text"},
      {"Plain prose, nothing more.", "file appears to be plain text"},
      {std::string(2000, 'j') + "\n%PDF-1.4\n", "file appears to be plain text"},
      {std::string("\x01\x02\x03\x04", 4), "file is not a PDF"},
      {"abcd", "file appears to be plain text"},
  };
  for (const auto& c : cases) EXPECT_EQ(sniff_input_kind(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace folioscan::intake
