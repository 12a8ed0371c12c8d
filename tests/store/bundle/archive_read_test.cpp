// Reading archives: what makes bytes a research archive, loose table lines, and the
// bounds on what an archive may ask of the reader.
#include <gtest/gtest.h>

#include <optional>

#include "store/bundle/bundle_fixture.h"
#include "store/bundle/limits.h"
#include "store/bundle/table_lines.h"
#include "store/bundle/zip_reader.h"
#include "store/support/temp_dir.h"

#include <sys/stat.h>

#include <fstream>
#include <random>

namespace {

using namespace store::bundle;
using namespace store::bundle::testing;
using store::StoreError;

TEST(ArchiveRead, RefusesWhatIsNotAResearchArchive) {
  auto with = [&](std::string manifest, std::string databases = "{\"_id\":\"r1\"}\n") {
    return zip_of({{"manifest.json", std::move(manifest)}, {"databases.ndjson", std::move(databases)}});
  };
  struct Case {
    const char* what;
    Bytes bytes;
    std::string error;
  };
  const std::string not_research = "not a Vantrelo research file";
  std::vector<Case> cases = {
      {"empty", {}, not_research},
      {"three bytes", bytes_of("PK\x03"), not_research},
      {"not a zip", bytes_of("PK\x03\x04 and then nothing of a zip"), not_research},
      {"no manifest", zip_of({{"databases.ndjson", "{\"_id\":\"r1\"}\n"}}), not_research},
      {"manifest not JSON", with("{"), not_research},
      {"manifest with trailing text", with(kManifest + " x"), not_research},
      {"manifest an array", with("[]"), not_research},
      {"wrong format", with(R"({"format":"other","schemaVersion":"2"})"), not_research},
      {"schema as a number", with(R"({"format":"vantrelo-db","schemaVersion":2})"),
       "this research file uses schema version unknown, but this version of Vantrelo reads 2"},
      {"schema 3", with(R"({"format":"vantrelo-db","schemaVersion":"3"})"),
       "this research file uses schema version 3, but this version of Vantrelo reads 2"},
      {"schema of 5,000 digits, named by its start",
       with(R"({"format":"vantrelo-db","schemaVersion":")" + std::string(5000, '9') + "\"}"),
       "this research file uses schema version " + std::string(32, '9') +
           "…, but this version of Vantrelo reads 2"},
      {"empty databases", with(kManifest, ""), not_research},
      {"databases of non-objects", with(kManifest, "[1]\n2\n"), not_research},
      {"no _id", with(kManifest, "{\"name\":\"x\"}\n"), "this research file has no id"},
      {"numeric _id", with(kManifest, "{\"_id\":5}\n"), "this research file has no id"},
  };
  for (const auto& c : cases) {
    auto read = read_research_file(c.bytes);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error(), StoreError::io(c.error)) << c.what;
  }
}

TEST(ArchiveRead, TheFirstDatabaseRowNamesTheResearch) {
  auto named = must(read_research_file(research_zip({}, "{\"_id\":\"\",\"name\":\"\"}\n{\"_id\":\"r2\"}\n")));
  EXPECT_EQ(named.id, "");  // an empty id passes here; the store's path check refuses it
  EXPECT_EQ(named.name, "");
  auto untitled = must(read_research_file(research_zip({}, "{\"_id\":\"r1\",\"name\":7}\n")));
  EXPECT_EQ(untitled.name, "Untitled research");
}

TEST(ArchiveRead, TableLinesAreReadLoosely) {
  std::string deep = std::string(200, '[') + std::string(200, ']');
  std::string deep_object = "{\"_id\":\"deep\",\"x\":" + deep + "}";
  const Bytes archive = research_zip({
      {"pages.ndjson", "{\"_id\":\"a\"}\r\n\r\n\n[1,2]\ngarbage\n\"text\"\n" + deep_object + "\n{\"_id\":\"b\"}"},
      {"sub/products.ndjson", "{\"_id\":\"lost\"}\n"},
      {"products.ndjson", "{\"_id\":\"new\"}\n"},
      {"files/notes.ndjson", "raw attachment"},
      {"bad.ndjson", "{\"_id\":\"\xFF\"}\n"},
      {"README.md", "ignored"},
      {"folder/", ""},
  });
  const ResearchFile file = must(read_research_file(archive));
  auto rows = [&](const char* table) { return must(file.contents->table_rows(table)).dump(); };
  EXPECT_EQ(rows("pages"), R"([{"_id":"a"},{"_id":"b"}])");
  EXPECT_EQ(rows("products"), R"([{"_id":"new"}])");  // (a later duplicate: the CLI test)
  EXPECT_EQ(rows("sub/products"), R"([{"_id":"lost"}])");
  EXPECT_EQ(rows("bad"), "[{\"_id\":\"\xEF\xBF\xBD\"}]");
  EXPECT_FALSE(file.contents->has_table("files/notes"));
  EXPECT_EQ(must(file.contents->attachment("files/notes.ndjson")), bytes_of("raw attachment"));
  EXPECT_EQ(file.contents->attachment_count(), 1u);
}

TEST(TableLines, LinesAreCutWhereverTheChunksEnd) {
  const std::string text = "a\r\nbb\n\n\r\nccc\r\n" + std::string(300, 'd') + "\ne";
  for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, text.size()}) {
    std::vector<std::string> lines;
    LineSplitter splitter(1000, [&](std::string_view line) -> base::Result<bool, StoreError> {
      lines.emplace_back(line);
      return true;
    });
    for (std::size_t at = 0; at < text.size(); at += piece) {
      auto chunk = std::string_view(text).substr(at, piece);
      ASSERT_TRUE(*splitter.feed({reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()})) << piece;
    }
    ASSERT_TRUE(*splitter.finish());
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "bb", "ccc", std::string(300, 'd'), "e"})) << piece;
  }
}

// Lines of megabytes gathered across chunks come out whole whatever the text size
// given (exact, or short of the truth), also when the visitor releases each at once.
TEST(TableLines, LongLinesGatheredAcrossChunksComeOutWhole) {
  const std::string first = "{" + std::string((5u << 19) - 2, 'a') + "}";
  const std::string second(3u << 19, 'b');
  const std::string text = first + "\r\n" + second + "\nz";
  for (std::optional<uint64_t> size : {std::optional<uint64_t>(text.size()), std::optional<uint64_t>(10),
                                       std::optional<uint64_t>()}) {
    std::vector<std::pair<std::size_t, char>> seen;
    std::optional<LineSplitter> splitter;
    splitter.emplace(
        text.size(),
        [&](std::string_view line) -> base::Result<bool, StoreError> {
          seen.emplace_back(line.size(), line.back());
          splitter->release_line();
          return true;
        },
        size);
    for (std::size_t at = 0; at < text.size(); at += 1u << 16) {
      auto chunk = std::string_view(text).substr(at, 1u << 16);
      ASSERT_TRUE(*splitter->feed({reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size()}));
    }
    ASSERT_TRUE(*splitter->finish());
    EXPECT_EQ(seen, (std::vector<std::pair<std::size_t, char>>{{first.size(), '}'}, {second.size(), 'b'}, {1, 'z'}}));
  }
}

TEST(TableLines, ALineBeyondTheBoundFailsAndAStopEndsTheVisits) {
  std::size_t visits = 0;
  LineSplitter bounded(10, [&](std::string_view) -> base::Result<bool, StoreError> { return ++visits < 2; });
  const std::string text = "short\nline\nnever seen\n";
  auto stopped = bounded.feed({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  ASSERT_TRUE(stopped.ok());
  EXPECT_FALSE(*stopped);
  EXPECT_EQ(visits, 2u);
  LineSplitter tight(10, [](std::string_view) -> base::Result<bool, StoreError> { return true; });
  const std::string long_line(6, 'x');
  ASSERT_TRUE(tight.feed({reinterpret_cast<const uint8_t*>(long_line.data()), long_line.size()}).ok());
  auto over = tight.feed({reinterpret_cast<const uint8_t*>(long_line.data()), long_line.size()});
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), StoreError::io("research file is too large to import"));
}

// A picked file is read where it is: tables and attachments come from the file, every
// time they are asked for.
TEST(ArchiveRead, AFileIsReadInPlace) {
  store::testing::TempDir dir;
  const Bytes archive = research_zip({{"products.ndjson", "{\"_id\":\"p1\"}\n"}, {"files/a.bin", "bytes"}});
  std::ofstream(dir / "a.zip", std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                       static_cast<std::streamsize>(archive.size()));
  const ResearchFile file = must(read_research_file(must(ArchiveSource::open_file(dir / "a.zip"))));
  EXPECT_EQ(file.id, "r1");
  for (int twice = 0; twice < 2; ++twice) {
    EXPECT_EQ(must(file.contents->table_rows("products")).dump(), R"([{"_id":"p1"}])");
    EXPECT_EQ(must(file.contents->attachment("files/a.bin")), bytes_of("bytes"));
  }
  ASSERT_EQ(::mkfifo((dir / "pipe.zip").c_str(), 0600), 0);
  struct Case {
    std::filesystem::path path;
    StoreError error;
  };
  for (const Case& c : {Case{dir / "pipe.zip", StoreError::io("not a Vantrelo research file")},
                        Case{dir.path(), StoreError::os(EISDIR)}, Case{dir / "gone.zip", StoreError::os(ENOENT)}}) {
    auto opened = ArchiveSource::open_file(c.path);
    ASSERT_FALSE(opened.ok()) << c.path;
    EXPECT_EQ(opened.error(), c.error) << c.path;
  }
}

// Tables compressed with a method libzip lacks here are decoded from their own bytes, from
// bytes and in place from a file; a method neither reads is refused by its name.
TEST(ArchiveRead, OtherMethodsAreDecodedOrNamed) {
  const std::filesystem::path fixtures = VANTRELO_SOURCE_DIR "/tests/store/bundle/fixtures";
  for (const char* method : {"lzma", "xz", "zstd"}) {
    std::ifstream in(fixtures / (std::string(method) + ".zip"), std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (bool from_file : {false, true}) {
      auto source = from_file ? must(ArchiveSource::open_file(fixtures / (std::string(method) + ".zip")))
                              : ArchiveSource(bytes);
      auto file = read_research_file(source);
      ASSERT_TRUE(file.ok()) << method << " " << file.error().message;
      EXPECT_EQ(file->name, "Packed") << method;
      const Json products = must(file->contents->table_rows("products"));
      ASSERT_EQ(products.size(), 40u) << method;
      EXPECT_EQ(products[39].dump(), R"({"_id":"p39","name":"Product 39"})") << method;
    }
  }
  auto refused = read_research_file(must(ArchiveSource::open_file(fixtures / "wavpack.zip")));
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), StoreError::io("the entry databases.ndjson is compressed with WavPack, which this "
                                            "version of Vantrelo cannot read"));
}

TEST(ArchiveRead, DamagedDataFailsWithTheZipReadersText) {
  Bytes archive = research_zip({{"files/a.bin", std::string(4096, 'x')}});
  // Flip a byte of the deflated attachment data: the CRC check or the inflater fails.
  std::string text(archive.begin(), archive.end());
  auto at = text.find("files/a.bin");
  ASSERT_NE(at, std::string::npos);
  archive[at + 11 + 4] ^= 0xFF;
  auto read = read_research_file(archive);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().kind, StoreError::Kind::Io);
  EXPECT_NE(read.error().message, "not a Vantrelo research file");
  EXPECT_FALSE(read.error().message.empty());
}

TEST(ArchiveRead, AnEntryInflatingFarBeyondItsSizeIsRefused) {
  // 24 MiB of zeros deflate to about 24 KiB: a ratio near a thousand.
  auto read = read_research_file(research_zip({{"files/zeros", std::string(std::size_t{24} << 20, '\0')}}));
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), StoreError::io("research file is too large to import"));
  // The first MiB is free of the ratio: small, very repetitive entries still read.
  auto small = read_research_file(research_zip({{"files/zeros", std::string(std::size_t{1} << 20, '\0')}}));
  EXPECT_TRUE(small.ok());
}

// What the export writes, the import reads: a note's long line of base64 text (which
// deflates by about a quarter) and a Stored attachment of its own size. (Lines past
// 64 MiB: the note round trip of scripts/archive-caps.)
TEST(ArchiveRead, LongNoteLinesAndStoredAttachmentsRead) {
  std::string base64;
  std::mt19937 random(3);
  const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  base64.reserve(std::size_t{24} << 20);
  for (std::size_t i = 0; i < (std::size_t{24} << 20); ++i) base64 += alphabet[random() % 64];
  const std::string line = "{\"_id\":\"v\",\"value\":\"" + base64 + "\"}\n";
  auto zip = must(ZipWriter::create());
  for (const auto& [name, content] : std::vector<std::pair<std::string, std::string>>{
           {"manifest.json", kManifest}, {"databases.ndjson", "{\"_id\":\"r1\"}\n"}, {"values.ndjson", line}}) {
    must_ok(zip.add(name, bytes_of(content), ZipWriter::Method::Deflate, DosTime{}));
  }
  must_ok(zip.add("files/zeros", Bytes(std::size_t{24} << 20, 0), ZipWriter::Method::Store, DosTime{}));
  const Bytes archive = must(zip.finish());
  const ResearchFile file = must(read_research_file(archive));
  const Json rows = must(file.contents->table_rows("values"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["value"].get_ref<const std::string&>().size(), std::size_t{24} << 20);
  EXPECT_EQ(must(file.contents->attachment("files/zeros"))->size(), std::size_t{24} << 20);
  EXPECT_GE(kMaxTableLineBytes, kMaxStoredValueBytes);
}

// A table that inflates like a bomb is refused while the archive is checked, in its
// first MiB past the ratio, whatever its lines; a long line of a table that shrinks
// far more than notes do is refused at the shorter bound without being held whole.
TEST(ArchiveRead, BombTablesAndCompressibleLongLinesAreRefused) {
  struct Case {
    const char* what;
    std::string table;
  };
  const Case cases[] = {
      {"24 MiB of line feeds", std::string(std::size_t{24} << 20, '\n')},
      {"one 24 MiB line of one letter", "{\"_id\":\"v\",\"value\":\"" + std::string(std::size_t{24} << 20, 'a') + "\"}\n"},
  };
  for (const auto& c : cases) {
    auto read = read_research_file(research_zip({{"values.ndjson", c.table}}));
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error(), StoreError::io("research file is too large to import")) << c.what;
  }
  // Lines of 20 MiB that shrink about 30 times as a whole (a letter repeated, then
  // noise): within the ratio, past the line bound of such an entry.
  std::string noise;
  std::mt19937 random(5);
  for (int i = 0; i < (1 << 20); ++i) noise += static_cast<char>('a' + random() % 26);
  const std::string line = "{\"_id\":\"v\",\"value\":\"" + std::string(std::size_t{20} << 20, 'a') + noise + "\"}\n";
  const Bytes archive = research_zip({{"values.ndjson", line}});
  const ResearchFile file = must(read_research_file(archive));
  auto rows = file.contents->table_rows("values");
  ASSERT_FALSE(rows.ok());
  EXPECT_EQ(rows.error(), StoreError::io("research file is too large to import"));
}

// Patches the unpacked size an entry declares, in its local header and in the central
// directory, as an archive made elsewhere could have it.
void declare_size(Bytes& archive, const std::string& name, uint32_t size) {
  auto patch = [&](std::size_t header, std::size_t size_at, std::size_t name_at) {
    for (std::size_t at = 0; at + name_at + name.size() <= archive.size(); ++at) {
      if (archive[at] != 0x50 || archive[at + 1] != 0x4B || archive[at + 2] != header || archive[at + 3] != header + 1) {
        continue;
      }
      if (std::string(archive.begin() + at + name_at, archive.begin() + at + name_at + name.size()) != name) continue;
      for (int i = 0; i < 4; ++i) archive[at + size_at + i] = static_cast<uint8_t>(size >> (8 * i));
    }
  };
  patch(3, 22, 30);  // local header: unpacked size at 22, name at 30
  patch(1, 24, 46);  // central directory: unpacked size at 24, name at 46
}

TEST(ArchiveRead, AnEntryIsHeldToTheSizeItDeclares) {
  for (uint32_t declared : {100u, 5000u}) {
    Bytes archive = research_zip({{"values.ndjson", std::string(4000, '\n')}});
    declare_size(archive, "values.ndjson", declared);
    auto read = read_research_file(archive);
    ASSERT_FALSE(read.ok()) << declared;
    EXPECT_EQ(read.error(), StoreError::io("Zip archive inconsistent")) << declared;
  }
  // Declared sizes are summed before anything inflates, against the unpacked bound.
  Bytes archive = research_zip({{"values.ndjson", "\n"}});
  declare_size(archive, "values.ndjson", 0xFFFFFFF0u);
  ZipReadLimits limits = import_limits();
  limits.max_unpacked_bytes = uint64_t{1} << 30;
  auto read = read_research_file(archive, limits);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), StoreError::io("research file is too large to import"));
}

TEST(ArchiveRead, EntryCountAndInflatedBytesAreBounded) {
  const Bytes archive = zip_of({{"a", std::string(3000, 'a')}, {"b", std::string(3000, 'b')}, {"c", "c"}});
  auto read_with = [&](ZipReadLimits limits) {
    return read_zip_entries(archive, [](const std::string&, Bytes) { return base::Result<void, StoreError>(base::Ok()); },
                            limits);
  };
  const ZipReadLimits roomy{10, 1 << 20, 1000, 1 << 20, nullptr};
  EXPECT_TRUE(read_with(roomy).ok());
  struct Case {
    const char* what;
    ZipReadLimits limits;
  };
  const Case cases[] = {
      {"too many entries", {2, 1 << 20, 1000, 1 << 20, nullptr}},
      {"more bytes declared than the budget", {10, 6000, 1000, 1 << 20, nullptr}},
      {"an entry past its ratio once beyond the free bytes", {10, 1 << 20, 2, 100, nullptr}},
  };
  for (const auto& c : cases) {
    auto read = read_with(c.limits);
    ASSERT_FALSE(read.ok()) << c.what;
    EXPECT_EQ(read.error(), StoreError::io("research file is too large to import")) << c.what;
  }
  // A set stop flag ends the read at its first chunk.
  ZipReadLimits stopped = roomy;
  stopped.cancelled = std::make_shared<const std::atomic<bool>>(true);
  auto read = read_with(stopped);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), StoreError::io("the import was cancelled"));
}

}  // namespace
