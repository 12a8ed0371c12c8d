// Entries compressed with LZMA, XZ or zstd, which the system's libzip cannot decode:
// read from their own bytes in one pass, however many there are and wherever their
// data crosses the reader's chunks; damaged, lying and encrypted entries are named.
#include <gtest/gtest.h>
#include <lzma.h>
#include <zstd.h>

#include <fstream>
#include <random>

#include "store/bundle/bundle_fixture.h"
#include "store/bundle/limits.h"
#include "store/bundle/raw_zip.h"
#include "store/bundle/zip_reader.h"
#include "store/support/temp_dir.h"

namespace {

using namespace store::bundle;
using namespace store::bundle::testing;
using store::StoreError;

constexpr uint16_t kLzma = 14, kZstd = 93, kXz = 95;
constexpr uint16_t kEndMarkerFlag = 0x02;  // "an LZMA end marker follows the data"

Bytes lzma_zip_form(const Bytes& data, bool end_marker, uint32_t preset) {
  lzma_options_lzma options;
  lzma_lzma_preset(&options, preset);
  lzma_filter filters[2] = {{end_marker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &options},
                            {LZMA_VLI_UNKNOWN, nullptr}};
  options.ext_flags = 0;  // LZMA1EXT without the flag writes no end marker
  uint8_t props[5];
  lzma_filter lzma1 = {LZMA_FILTER_LZMA1, &options};
  EXPECT_EQ(lzma_properties_encode(&lzma1, props), LZMA_OK);
  Bytes out = {9, 4, 5, 0};
  out.insert(out.end(), props, props + 5);
  std::size_t header = out.size();
  out.resize(header + data.size() + data.size() / 2 + 1024);
  std::size_t written = header;
  EXPECT_EQ(lzma_raw_buffer_encode(filters, nullptr, data.data(), data.size(), out.data(), &written, out.size()),
            LZMA_OK);
  out.resize(written);
  return out;
}

Bytes xz_form(const Bytes& data, uint32_t preset) {
  Bytes out(lzma_stream_buffer_bound(data.size()));
  std::size_t written = 0;
  EXPECT_EQ(lzma_easy_buffer_encode(preset, LZMA_CHECK_CRC64, nullptr, data.data(), data.size(), out.data(), &written,
                                    out.size()),
            LZMA_OK);
  out.resize(written);
  return out;
}

Bytes zstd_form(const Bytes& data) {
  Bytes out(ZSTD_compressBound(data.size()));
  out.resize(ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3));
  return out;
}

// Compressed at the writers' usual level, or at the fastest (whose small dictionary
// makes thousands of entries quick to write).
RawEntry packed(std::string name, uint16_t method, const Bytes& data, bool end_marker = true, bool fastest = false) {
  RawEntry e;
  e.name = std::move(name);
  e.method = method;
  e.data = data;
  const uint32_t preset = fastest ? 0 : 6;
  if (method == kLzma) {
    e.payload = lzma_zip_form(data, end_marker, preset);
    if (end_marker) e.flags = kEndMarkerFlag;
  } else {
    e.payload = method == kXz ? xz_form(data, preset) : zstd_form(data);
  }
  return e;
}

RawEntry stored(std::string name, std::string_view text) {
  RawEntry e;
  e.name = std::move(name);
  e.payload = e.data = bytes_of(text);
  return e;
}

// Rows whose text barely compresses, so that the compressed data runs over many of the
// reader's 64 KiB chunks.
Bytes noisy_rows(std::size_t count) {
  std::mt19937 random(7);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    text += "{\"_id\":\"p" + std::to_string(i) + "\",\"name\":\"";
    for (int c = 0; c < 40; ++c) text += static_cast<char>('a' + random() % 26);
    text += "\"}\n";
  }
  return bytes_of(text);
}

TEST(MethodEntries, DataAcrossManyChunksReadFromBytesAndFromAFile) {
  const Bytes rows = noisy_rows(6000);  // about 300 KB, over 64 KiB compressed too
  struct Case {
    const char* what;
    uint16_t method;
    bool end_marker;
  };
  const Case cases[] = {{"LZMA with its end marker (Python's zipfile)", kLzma, true},
                        {"LZMA without an end marker", kLzma, false},
                        {"XZ", kXz, true},
                        {"zstd", kZstd, true}};
  store::testing::TempDir dir;
  for (const Case& c : cases) {
    RawEntry products = packed("products.ndjson", c.method, rows, c.end_marker);
    ASSERT_GT(products.payload.size(), std::size_t{1} << 16) << c.what;
    const Bytes archive = raw_zip({stored("manifest.json", kManifest),
                                   packed("databases.ndjson", c.method, bytes_of("{\"_id\":\"r1\",\"name\":\"Packed\"}\n")),
                                   products});
    const auto path = dir.path() / "methods.zip";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                static_cast<std::streamsize>(archive.size()));
    for (bool from_file : {false, true}) {
      auto source = from_file ? must(ArchiveSource::open_file(path)) : ArchiveSource(archive);
      auto file = read_research_file(source);
      ASSERT_TRUE(file.ok()) << c.what << ": " << file.error().message;
      EXPECT_EQ(file->name, "Packed") << c.what;
      const Json read = must(file->contents->table_rows("products"));
      ASSERT_EQ(read.size(), 6000u) << c.what;
      EXPECT_EQ(read[5999]["_id"], "p5999") << c.what;
    }
  }
}

// Each entry is decoded where the single pass over the archive meets it, so thousands
// of them read as quickly as thousands of deflated ones.
TEST(MethodEntries, ThousandsOfOneByteEntriesReadInOnePass) {
  std::vector<RawEntry> entries;
  for (int i = 0; i < 5000; ++i) {
    entries.push_back(packed("files/" + std::to_string(i), i % 3 == 0 ? kLzma : i % 3 == 1 ? kXz : kZstd,
                             Bytes{static_cast<uint8_t>(i)}, true, true));
  }
  int seen = 0;
  auto read = read_zip_entries(raw_zip(entries), [&](const std::string& name, Bytes bytes) -> base::Result<void, StoreError> {
    EXPECT_EQ(bytes, Bytes{static_cast<uint8_t>(std::stoi(name.substr(6)))}) << name;
    ++seen;
    return base::Ok();
  });
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(seen, 5000);
}

TEST(MethodEntries, DamagedLyingAndEncryptedEntriesAreNamed) {
  const Bytes data = noisy_rows(50);
  auto refusal = [](RawEntry entry) {
    auto read = read_zip_entries(raw_zip({std::move(entry)}),
                                 [](const std::string&, Bytes) { return base::Result<void, StoreError>(base::Ok()); });
    return read.ok() ? std::string("read") : read.error().message;
  };
  for (uint16_t method : {kLzma, kXz, kZstd}) {
    RawEntry lying = packed("values.ndjson", method, data);
    lying.crc_offset = 1;
    EXPECT_EQ(refusal(lying), "CRC error") << method;
    RawEntry cut = packed("values.ndjson", method, data);
    cut.payload.resize(cut.payload.size() / 2);
    EXPECT_EQ(refusal(cut).rfind("the entry values.ndjson is damaged: ", 0), 0u) << method << " " << refusal(cut);
  }
  RawEntry encrypted = stored("values.ndjson", "{}\n");
  encrypted.flags = 0x01;
  EXPECT_EQ(refusal(encrypted), "the entry values.ndjson is encrypted, which this version of Vantrelo cannot read");
  // WinZip's AES: method 99, the encrypted flag, and the extra field naming the key
  // strength (256 bits) and the real method (Stored).
  RawEntry aes = stored("values.ndjson", "{}\n");
  aes.method = 99;
  aes.flags = 0x01;
  aes.extra = {0x01, 0x99, 7, 0, 2, 0, 'A', 'E', 3, 0, 0};
  EXPECT_EQ(refusal(aes), "the entry values.ndjson is encrypted, which this version of Vantrelo cannot read");
}

// An LZMA entry's dictionary is never larger than its output can be: properties asking
// for 4 GiB decode a small entry without taking it.
TEST(MethodEntries, AnLzmaDictionaryIsHeldToTheDeclaredSize) {
  RawEntry entry = packed("values.ndjson", kLzma, bytes_of("{}\n"));
  // The dictionary size is the last four bytes of the properties.
  for (int i = 0; i < 4; ++i) entry.payload[4 + 1 + i] = 0xFF;
  std::string got;
  auto read = read_zip_entries(raw_zip({entry}), [&](const std::string&, Bytes bytes) -> base::Result<void, StoreError> {
    got.assign(bytes.begin(), bytes.end());
    return base::Ok();
  });
  ASSERT_TRUE(read.ok()) << read.error().message;
  EXPECT_EQ(got, "{}\n");
}

}  // namespace
