// Stream data through the capped pipeline: decoded, raw, failed filters and
// the distinct "limit exceeded" error that a Flate bomb gives.
#include <gtest/gtest.h>

#include "folioscan/pdf/document.h"
#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::pdf {
namespace {

using testing::PdfBuilder;

Document open_with_streams() {
  PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  b.set_flate_stream(3, "", "hello stream");
  b.set_stream(4, "/Filter /FlateDecode", "definitely not zlib data");
  // One megabyte of zeros compresses to about a kilobyte.
  b.set_flate_stream(5, "", std::string(1 << 20, '\0'));
  b.set_stream(6, "", "plain bytes");
  b.set_stream(7, "/Filter /DCTDecode", "jpeg-ish");
  b.set(8, "<< /NotAStream true >>");
  auto doc = Document::open_bytes(b.build());
  EXPECT_TRUE(doc.ok());
  return std::move(doc).value();
}

TEST(PdfStream, DecodesThroughFilters) {
  auto doc = open_with_streams();
  auto s = doc.object({3, 0});
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s->is_stream());
  auto data = s->stream_data();
  ASSERT_TRUE(data.ok());
  EXPECT_EQ(*data, "hello stream");
  EXPECT_TRUE(s->stream_dict().get("Filter")->is_name());
  EXPECT_EQ(s->get("Filter")->name_bytes(), "FlateDecode");  // lookups read the stream dict
  auto plain = doc.object({6, 0});
  EXPECT_EQ(*plain->stream_data(), "plain bytes");
}

TEST(PdfStream, BrokenFilterIsADecodeErrorAndRawStaysReadable) {
  auto doc = open_with_streams();
  auto s = doc.object({4, 0});
  auto data = s->stream_data();
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(data.error().kind, ErrorKind::Decode);
  auto raw = s->raw_stream_data();
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(*raw, "definitely not zlib data");
  // A filter the reader does not decode is not passed off as decoded content.
  auto dct = doc.object({7, 0})->stream_data();
  ASSERT_FALSE(dct.ok());
  EXPECT_EQ(dct.error().kind, ErrorKind::Decode);
}

TEST(PdfStream, DecompressionPastTheCapIsLimitExceeded) {
  auto doc = open_with_streams();
  auto bomb = doc.object({5, 0});
  auto capped = bomb->stream_data(64 * 1024);
  ASSERT_FALSE(capped.ok());
  EXPECT_EQ(capped.error().kind, ErrorKind::LimitExceeded);
  auto raw_capped = bomb->raw_stream_data(16);
  ASSERT_FALSE(raw_capped.ok());
  EXPECT_EQ(raw_capped.error().kind, ErrorKind::LimitExceeded);
  auto full = bomb->stream_data(1 << 20);  // exactly at the cap is fine
  ASSERT_TRUE(full.ok());
  EXPECT_EQ(full->size(), std::size_t{1} << 20);
}

TEST(PdfStream, NonStreamIsWrongType) {
  auto doc = open_with_streams();
  auto d = doc.object({8, 0});
  auto data = d->stream_data();
  ASSERT_FALSE(data.ok());
  EXPECT_EQ(data.error().kind, ErrorKind::WrongType);
}

}  // namespace
}  // namespace folioscan::pdf
