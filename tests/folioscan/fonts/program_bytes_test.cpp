// The decoded-program memo gives every read what a fresh decode gives:
// the same bytes, the same limit failures (also for a limit below a kept
// decode), the raw bytes of a stream whose filter fails, nothing for a
// non-stream.
#include "folioscan/fonts/program_bytes.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "folioscan/fonts/cid_cmaps.h"
#include "folioscan/pdf/document.h"
#include "../pdf/pdf_builder.h"

namespace folioscan::fonts {
namespace {

pdf::Document document() {
  testing::PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  b.set_flate_stream(3, "", std::string(1000, 'a') + std::string(1000, 'b'));  // 2,000 bytes decoded
  b.set_stream(4, "/Filter /FlateDecode", "not deflated at all");            // the filter fails
  b.set_stream(5, "", "");                                                   // empty
  b.set(6, "<< /Not /AStream >>");
  auto doc = pdf::Document::open_bytes(b.build());
  EXPECT_TRUE(doc.ok());
  return std::move(doc.value());
}

TEST(ProgramBytes, EveryReadAsAFreshDecode) {
  const pdf::Document doc = document();
  // Limits in an order that meets each kept state: a decode kept, a read
  // below it, a limit failure remembered and then passed.
  const std::vector<std::size_t> limits = {2000, 1999, 10, 5000, 2000, 0};
  for (const std::uint32_t n : {3u, 4u, 5u, 6u}) {
    ProgramBytes memo;
    const pdf::Object stream = doc.object({n, 0}).value();
    for (const std::size_t limit : limits)
      EXPECT_EQ(memo.read(stream, limit), tounicode::stream_bytes(stream, limit)) << n << " at " << limit;
    // From small limits up: the remembered failures give way.
    ProgramBytes rising;
    for (const std::size_t limit : {1u, 1999u, 2000u, 1u})
      EXPECT_EQ(rising.read(stream, limit), tounicode::stream_bytes(stream, limit)) << n << " at " << limit;
  }
  ProgramBytes memo;
  const std::optional<std::string> decoded = memo.read(doc.object({3, 0}).value(), 2000);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->size(), 2000u);
  EXPECT_FALSE(memo.read(doc.object({3, 0}).value(), 1999));
}

}  // namespace
}  // namespace folioscan::fonts
