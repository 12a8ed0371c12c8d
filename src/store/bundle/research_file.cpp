// The research archive reader.
#include "store/bundle/research_file.h"

#include <fmt/format.h>

#include <optional>

#include "base/json/json_value_reader.h"
#include "base/text/utf8.h"
#include "store/bundle/archive_texts.h"
#include "store/bundle/limits.h"
#include "store/bundle/zip_reader.h"

namespace store::bundle {
namespace {

constexpr uint8_t kLocalHeaderSignature[] = {0x50, 0x4B, 0x03, 0x04};

StoreError io(std::string message) { return StoreError::io(std::move(message)); }

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// One JSON value and nothing but white space after it, within the nesting bound.
std::optional<Json> parse_one(std::string_view text) {
  base::json::PullReader reader(text, kMaxJsonNesting);
  Json value;
  if (!base::json::read_json_value(reader, value).ok() || !reader.finish().ok()) return std::nullopt;
  return value;
}

struct Reading {
  std::optional<Json> manifest;  // nullopt: none seen; a non-JSON one fails at once
  ResearchFile file;
};

base::Result<void, StoreError> take_entry(Reading& reading, const std::string& name, Bytes bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (name == kManifestEntry) {
    auto manifest = parse_one(text);
    if (!manifest) return base::Err(io(std::string(kNotResearchFile)));
    reading.manifest = std::move(*manifest);
  } else if (name.starts_with(kFilesPrefix)) {
    reading.file.attachments.insert_or_assign(name, std::move(bytes));
  } else if (ends_with(name, kTableSuffix)) {
    reading.file.tables[name.substr(0, name.size() - kTableSuffix.size())] = parse_table_lines(text);
  }
  return base::Ok();
}

base::Result<void, StoreError> check_manifest(const std::optional<Json>& manifest) {
  if (!manifest || !manifest->is_object()) return base::Err(io(std::string(kNotResearchFile)));
  auto format = manifest->find("format");
  if (format == manifest->end() || !format->is_string() || format->get<std::string>() != kFormat) {
    return base::Err(io(std::string(kNotResearchFile)));
  }
  auto version = manifest->find("schemaVersion");
  bool is_text = version != manifest->end() && version->is_string();
  if (!is_text || version->get<std::string>() != kSchemaVersion) {
    return base::Err(io(fmt::format("this research file uses schema version {}, but this version of Vantrelo reads {}",
                                    is_text ? version->get<std::string>() : std::string("unknown"), kSchemaVersion)));
  }
  return base::Ok();
}

}  // namespace

Json parse_table_lines(std::string_view raw) {
  // Archives this program writes are valid UTF-8: only a damaged one pays for a copy.
  std::string repaired;
  if (!base::text::is_valid_utf8(raw)) repaired = base::text::lossy_utf8(raw);
  const std::string_view text = repaired.empty() ? raw : std::string_view(repaired);
  Json rows = Json::array();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t stop = end == std::string_view::npos ? text.size() : end;
    std::string_view line(text.data() + start, stop - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) {
      if (auto value = parse_one(line); value && value->is_object()) rows.push_back(std::move(*value));
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return rows;
}

base::Result<ResearchFile, StoreError> read_research_file(std::span<const uint8_t> bytes) {
  if (bytes.size() < sizeof kLocalHeaderSignature ||
      !std::equal(std::begin(kLocalHeaderSignature), std::end(kLocalHeaderSignature), bytes.begin())) {
    return base::Err(io(std::string(kNotResearchFile)));
  }
  Reading reading;
  TRY_VOID(read_zip_entries(bytes, [&](const std::string& name, Bytes content) {
    return take_entry(reading, name, std::move(content));
  }));
  TRY_VOID(check_manifest(reading.manifest));

  ResearchFile& file = reading.file;
  auto databases = file.tables.find("databases");
  if (databases == file.tables.end() || !databases->is_array() || databases->empty()) {
    return base::Err(io(std::string(kNotResearchFile)));
  }
  const Json& first = databases->front();
  auto id = first.find("_id");
  if (id == first.end() || !id->is_string()) return base::Err(io("this research file has no id"));
  file.id = id->get<std::string>();
  auto name = first.find("name");
  file.name = name != first.end() && name->is_string() ? name->get<std::string>() : std::string(kUntitled);
  return std::move(file);
}

}  // namespace store::bundle
