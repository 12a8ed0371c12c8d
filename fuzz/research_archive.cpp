// The research archive reader on untrusted bytes: the whole reading as an import
// does it, the table-line reader on the same bytes as one table file, and the zip
// reader against the writer on entries cut out of the input.
//
// Properties: table rows written back as the export writes them read back the
// same; every entry the writer takes comes back from the reader with its name and
// bytes, in order.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/sorted_writer.h"
#include "base/text/utf8.h"
#include "store/bundle/research_file.h"
#include "store/bundle/table_lines.h"
#include "store/bundle/zip_reader.h"
#include "store/bundle/zip_writer.h"

namespace {

using store::bundle::Bytes;
using store::bundle::Json;

// The writer's form of a table file: one sorted compact line per row.
std::string table_text(const Json& rows) {
  std::string text;
  for (const auto& row : rows) {
    auto line = base::json::to_sorted_string(row);
    if (!line.ok()) std::abort();  // rows read from lossy UTF-8 are always writable
    text += *line;
    text += '\n';
  }
  return text;
}

void check_table_round_trip(std::string_view text) {
  const Json rows = store::bundle::parse_table_lines(text);
  const std::string written = table_text(rows);
  const Json again = store::bundle::parse_table_lines(written);
  if (again.size() != rows.size()) std::abort();
  // The writer sorts keys, so compare the canonical texts.
  if (table_text(again) != written) std::abort();
}

struct Entry {
  std::string name;
  Bytes bytes;
};

// Entries cut from the input: a length byte and a name, two length bytes and the
// content, repeated. Names the writer could not name a file by are skipped.
std::vector<Entry> entries_of(std::span<const std::uint8_t> data) {
  constexpr std::size_t kMaxEntries = 16;
  std::vector<Entry> out;
  std::size_t at = 0;
  while (at < data.size() && out.size() < kMaxEntries) {
    std::size_t name_size = data[at++];
    if (data.size() - at < name_size) break;
    std::string name(reinterpret_cast<const char*>(data.data() + at), name_size);
    at += name_size;
    if (data.size() - at < 2) break;
    std::size_t content_size = std::size_t{data[at]} | (std::size_t{data[at + 1]} << 8);
    at += 2;
    content_size = std::min(content_size, data.size() - at);
    Bytes content(data.begin() + static_cast<std::ptrdiff_t>(at),
                  data.begin() + static_cast<std::ptrdiff_t>(at + content_size));
    at += content_size;
    bool usable = !name.empty() && base::text::is_valid_utf8(name) && name.find('\0') == std::string::npos &&
                  name.back() != '/' && name.back() != '\\';
    for (const auto& earlier : out) usable = usable && earlier.name != name;
    if (usable) out.push_back({std::move(name), std::move(content)});
  }
  return out;
}

void check_zip_round_trip(std::span<const std::uint8_t> data) {
  const auto entries = entries_of(data);
  auto writer = store::bundle::ZipWriter::create();
  if (!writer.ok()) std::abort();
  std::vector<const Entry*> added;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    auto method = i % 2 ? store::bundle::ZipWriter::Method::Store : store::bundle::ZipWriter::Method::Deflate;
    if (writer->add(entries[i].name, entries[i].bytes, method, {}).ok()) added.push_back(&entries[i]);
  }
  auto archive = writer->finish();
  if (!archive.ok()) return;
  std::size_t seen = 0;
  auto read = store::bundle::read_zip_entries(*archive, [&](const std::string& name, Bytes bytes) {
    if (seen >= added.size() || added[seen]->name != name || added[seen]->bytes != bytes) std::abort();
    ++seen;
    return base::Result<void, store::StoreError>(base::Ok());
  });
  if (!read.ok() || seen != added.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  (void)store::bundle::read_research_file(bytes);
  check_table_round_trip(std::string_view(reinterpret_cast<const char*>(data), size));
  check_zip_round_trip(bytes);
  return 0;
}
