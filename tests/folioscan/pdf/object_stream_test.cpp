// Objects kept in object streams: the decompression bound, the stream itself
// reading as written after its members were read, the list of loaded
// objects before and after an edit, and the list of loaded streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "folioscan/pdf/document.h"
#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::pdf {
namespace {

using testing::PdfBuilder;

struct StreamSpec {
  std::uint32_t number;
  std::map<std::uint32_t, std::string> members;  // number -> object text
  bool flate = true;
};

struct Built {
  std::string bytes;
  std::map<std::uint32_t, std::string> decoded;  // object stream -> its decoded bytes
};

// A PDF 1.5 file with a cross-reference stream: catalog, pages and one page as
// plain objects (1-3), then the object streams, whose members the table lists
// as compressed. `container_of_stream` puts an object stream's own entry into
// another object stream (a forged file).
Built object_stream_file(const std::vector<StreamSpec>& streams,
                         const std::map<std::uint32_t, std::uint32_t>& container_of_stream = {}) {
  Built built;
  std::string out = "%PDF-1.5\n";
  std::map<std::uint32_t, std::uint64_t> offsets;
  std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> compressed;  // member -> stream, index
  const auto add = [&](std::uint32_t n, const std::string& body) {
    offsets[n] = out.size();
    out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  };
  add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
  for (const auto& s : streams) {
    std::string header, body;
    std::uint32_t index = 0;
    for (const auto& [n, text] : s.members) {
      header += std::to_string(n) + " " + std::to_string(body.size()) + " ";
      body += text + "\n";
      compressed[n] = {s.number, index++};
    }
    const std::string plain = header + body;
    built.decoded[s.number] = plain;
    const std::string data = s.flate ? PdfBuilder::deflate(plain) : plain;
    const std::string filter = s.flate ? " /Filter /FlateDecode" : "";
    add(s.number, "<< /Type /ObjStm /N " + std::to_string(s.members.size()) + " /First " +
                      std::to_string(header.size()) + filter + " /Length " + std::to_string(data.size()) +
                      " >>\nstream\n" + data + "\nendstream");
  }
  for (const auto& [stream, container] : container_of_stream) {
    offsets.erase(stream);
    compressed[stream] = {container, 99};
  }
  std::uint32_t size = 1;
  for (const auto& [n, _] : offsets) size = std::max(size, n + 1);
  for (const auto& [n, _] : compressed) size = std::max(size, n + 1);
  const std::uint32_t xref_number = size++;
  const std::uint64_t xref_at = out.size();
  offsets[xref_number] = xref_at;
  std::string rows;
  const auto row = [&](int type, std::uint64_t field2, std::uint16_t field3) {
    PdfBuilder::append_xref_stream_row(rows, type, field2, field3);
  };
  for (std::uint32_t n = 0; n < size; ++n) {
    if (auto o = offsets.find(n); o != offsets.end()) row(1, o->second, 0);
    else if (auto c = compressed.find(n); c != compressed.end()) row(2, c->second.first, static_cast<std::uint16_t>(c->second.second));
    else row(0, 0, n == 0 ? 65535 : 0);
  }
  out += std::to_string(xref_number) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
         " /W [1 4 2] /Root 1 0 R /Length " + std::to_string(rows.size()) + " >>\nstream\n" + rows +
         "\nendstream\nendobj\nstartxref\n" + std::to_string(xref_at) + "\n%%EOF\n";
  built.bytes = std::move(out);
  return built;
}

Document open_with_bound(const std::string& bytes, std::size_t bound) {
  LoadOptions options;
  options.recovery = false;
  options.object_stream_bound = bound;
  auto doc = Document::open_bytes(bytes, options);
  EXPECT_TRUE(doc.ok()) << (doc.ok() ? "" : doc.error().message);
  return std::move(doc.value());
}

bool found(const Document& doc, std::uint32_t n) { return doc.object(ObjectId{n, 0}).ok(); }

TEST(ObjectStreams, MembersResolveUpToTheBoundAndNotPastIt) {
  const StreamSpec stream{10, {{11, "<< /Kind /First /Value 42 >>"}, {12, "[1 2 (three)]"}}};
  for (const bool flate : {true, false}) {
    StreamSpec spec = stream;
    spec.flate = flate;
    const Built file = object_stream_file({spec});
    const std::size_t decoded = file.decoded.at(10).size();
    struct Case {
      std::size_t bound;
      bool members_found;
    };
    for (const Case c : {Case{kObjectStreamBound, true}, Case{decoded, true}, Case{decoded - 1, false}, Case{1, false}}) {
      SCOPED_TRACE("flate " + std::to_string(flate) + ", bound " + std::to_string(c.bound));
      const Document doc = open_with_bound(file.bytes, c.bound);
      EXPECT_EQ(found(doc, 11), c.members_found);
      EXPECT_EQ(found(doc, 12), c.members_found);
      EXPECT_TRUE(found(doc, 3));
      const auto ids = doc.loaded_object_ids();
      EXPECT_EQ(std::count(ids.begin(), ids.end(), ObjectId{11, 0}), c.members_found ? 1 : 0);
      EXPECT_EQ(doc.object_count(), ids.size());
      const auto size = doc.object(ObjectId{10, 0}).value().stream_data_size(c.bound);
      EXPECT_EQ(size.ok(), c.members_found);
      if (!c.members_found) {
        EXPECT_EQ(size.error().kind, ErrorKind::LimitExceeded);
        continue;
      }
      EXPECT_EQ(size.value(), decoded);
      const auto first = doc.object(ObjectId{11, 0});
      ASSERT_TRUE(first.ok());
      EXPECT_EQ(first.value().get("Value")->as_integer(), 42);
      EXPECT_EQ(doc.object(ObjectId{12, 0}).value().at(2).string_bytes(), "three");
    }
  }
}

// After its members were read, the object stream itself reads as written:
// the same decoded bytes, the same raw bytes, filter and length.
TEST(ObjectStreams, StreamReadsAsWrittenAfterItsMembers) {
  const Built file = object_stream_file({StreamSpec{10, {{11, "<< /A 1 >>"}, {12, "(member)"}}}});
  const Document doc = open_with_bound(file.bytes, kObjectStreamBound);
  ASSERT_TRUE(found(doc, 12));
  const auto stream = doc.object(ObjectId{10, 0});
  ASSERT_TRUE(stream.ok());
  const auto decoded = stream.value().stream_data();
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.value(), file.decoded.at(10));
  const auto raw = stream.value().raw_stream_data();
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(raw.value(), PdfBuilder::deflate(file.decoded.at(10)));
  EXPECT_EQ(stream.value().get("Filter")->name_bytes(), "FlateDecode");
  EXPECT_EQ(stream.value().get("Length")->as_integer(), static_cast<std::int64_t>(raw.value().size()));
  EXPECT_EQ(stream.value().get("N")->as_integer(), 2);
}

TEST(ObjectStreams, EachStreamIsBoundOnItsOwn) {
  const std::string big(400, 'x');
  const Built file = object_stream_file({StreamSpec{10, {{11, "(small)"}}}, StreamSpec{20, {{21, "(" + big + ")"}}}});
  const Document doc = open_with_bound(file.bytes, file.decoded.at(10).size());
  EXPECT_TRUE(found(doc, 11));
  EXPECT_FALSE(found(doc, 21));
}

// A forged entry puts object stream 10 inside object stream 20: 10 is no
// stream then, so its members resolve as not found; 20's own member loads.
TEST(ObjectStreams, StreamInsideAnotherStreamHoldsNothing) {
  const Built file = object_stream_file({StreamSpec{10, {{11, "(inner)"}}}, StreamSpec{20, {{21, "(outer)"}}}},
                                        {{10, 20}});
  const Document doc = open_with_bound(file.bytes, kObjectStreamBound);
  EXPECT_FALSE(found(doc, 11));
  EXPECT_TRUE(found(doc, 21));
}

TEST(ObjectStreams, BrokenStreamDataLeavesItsMembersOut) {
  Built file = object_stream_file({StreamSpec{10, {{11, "(member)"}}}});
  const std::size_t data = file.bytes.find("stream\n") + 7;
  file.bytes[data] = static_cast<char>(file.bytes[data] ^ 0x5A);  // the zlib header no longer reads
  const Document doc = open_with_bound(file.bytes, kObjectStreamBound);
  EXPECT_FALSE(found(doc, 11));
  EXPECT_TRUE(found(doc, 3));
}

// The streams among the loaded objects, found without reading the members of
// the object streams: the object streams themselves and the table's stream.
TEST(ObjectStreams, LoadedStreamsAreTheStreamsAmongTheLoadedObjects) {
  const Built file = object_stream_file({StreamSpec{10, {{11, "<< /A 1 >>"}, {12, "[1 2]"}}},
                                         StreamSpec{20, {{21, "(" + std::string(400, 'x') + ")"}}}});
  const std::size_t bound = file.decoded.at(10).size();
  const auto streams = open_with_bound(file.bytes, bound).loaded_stream_ids();
  const Document doc = open_with_bound(file.bytes, bound);
  std::vector<ObjectId> expected;
  for (const auto id : doc.loaded_object_ids())
    if (doc.object(id).value().is_stream()) expected.push_back(id);
  EXPECT_EQ(streams, expected);
  EXPECT_EQ(std::count(streams.begin(), streams.end(), ObjectId{10, 0}), 1);
  EXPECT_EQ(std::count(streams.begin(), streams.end(), ObjectId{20, 0}), 1);
  EXPECT_EQ(streams.size(), 3u);  // and the cross-reference stream
}

// Plain objects, with and without the recovery of a damaged table: a word
// "stream" inside a non-stream object lists nothing, a stream's dictionary
// split over lines is still found.
TEST(ObjectStreams, LoadedStreamsAmongPlainObjects) {
  PdfBuilder b;
  b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.set(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>");
  b.set_stream(4, "", "BT ET");
  b.set(5, "<< /Note (a stream of words) >>");
  b.set(6, "[1 2 3]");
  b.set(7, "<<\n/Subtype\n/Form /BBox [0 0 1 1]\n/Length 2\n>>\nstream\nq \nendstream");
  const std::string bytes = b.build();
  for (const bool recovery : {false, true}) {
    SCOPED_TRACE(recovery ? "recovery" : "no recovery");
    LoadOptions options;
    options.recovery = recovery;
    auto doc = Document::open_bytes(bytes, options);
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.value().loaded_stream_ids(), (std::vector<ObjectId>{{4, 0}, {7, 0}}));
  }
}

// The list of loaded objects is kept between calls; an edit that adds an
// object shows in the next one.
TEST(ObjectStreams, LoadedObjectListFollowsEdits) {
  const Built file = object_stream_file({StreamSpec{10, {{11, "(member)"}}}});
  Document doc = open_with_bound(file.bytes, 1);
  const auto before = doc.loaded_object_ids();
  ASSERT_EQ(std::count(before.begin(), before.end(), ObjectId{11, 0}), 0);
  EXPECT_EQ(doc.loaded_object_ids(), before);
  const auto parsed = doc.parse_object_stream("11 0 (again)", 5);
  ASSERT_TRUE(parsed.ok());
  ASSERT_EQ(parsed.value().size(), 1u);
  ASSERT_TRUE(doc.replace_object(ObjectId{11, 0}, parsed.value()[0].second));
  const auto after = doc.loaded_object_ids();
  EXPECT_EQ(after.size(), before.size() + 1);
  EXPECT_TRUE(std::is_sorted(after.begin(), after.end()));
  EXPECT_EQ(std::count(after.begin(), after.end(), ObjectId{11, 0}), 1);
  EXPECT_EQ(doc.object_count(), after.size());
}

}  // namespace
}  // namespace folioscan::pdf
