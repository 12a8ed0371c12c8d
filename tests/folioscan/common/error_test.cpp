// The converter error's display texts, the words the user reads.
#include "folioscan/common/error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folioscan {
namespace {

// Compares the whole text of each error. Io, Parse and NotPdf put fixed words before the message,
// Encrypted needs none, and InvalidStructure puts it in parentheses that vanish with an empty
// message. Decode and LimitExceeded add nothing of their own.
TEST(ErrorText, EachKindReadsAsTheUserIsTold) {
  struct Case {
    Error error;
    std::string text;
  };
  // The inner braces build the error from its kind and message; the last row also gives the reader
  // code, which does not show in the text.
  const std::vector<Case> cases{
      {{ErrorKind::Io, "disk gone"}, "IO error: disk gone"},
      {{ErrorKind::Parse, "bad page tree"}, "PDF parsing error: bad page tree"},
      {{ErrorKind::Encrypted, {}}, "PDF is encrypted and needs a password to open"},
      {{ErrorKind::InvalidStructure, "xref not found"},
       "Invalid PDF structure (xref not found); the repairs tried could not read it"},
      {{ErrorKind::InvalidStructure, {}}, "Invalid PDF structure; the repairs tried could not read it"},
      {{ErrorKind::NotPdf, "file appears to be HTML"}, "Not a PDF: file appears to be HTML"},
      // The reader's own kinds read as their message.
      {{ErrorKind::Decode, "stream data could not be decoded"}, "stream data could not be decoded"},
      {{ErrorKind::LimitExceeded, "document is too large", ReaderCode::None}, "document is too large"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.fmt(), c.text);
}

}  // namespace
}  // namespace folioscan
