/*
 * Converts the cache's records between JSON text and structs. The json_record_spec functions tie
 * each struct's members to their JSON names and say which are required; the parse functions read
 * through them and flatten a ReadError to a string. The writers build the JSON by hand, so the
 * name of a stored key stands both in a spec and in a writer and must be changed in both.
 * Generation metas take a detour through GenerationMetaText, and split_index_entries only sorts
 * entries that were already read.
 */
#include "columnar/records.h"

namespace columnar {
namespace {

namespace bj = base::json;
using nlohmann::ordered_json;

// meta.json as read: `attributes` is a map, so its values are read one by one and a
// name given twice keeps the later value.
struct GenerationMetaText {
  std::int64_t export_version = 0;
  bool complete = false;
  std::optional<std::int64_t> last_synced_at;
  std::optional<std::int64_t> last_revalidated_at;
  // Kept as raw JSON, since its member names are data and cannot be listed in a spec.
  ordered_json attributes;
};

const bj::RecordSpec& json_record_spec(bj::Tag<GenerationMetaText>) {
  static const bj::RecordSpec spec{"GenerationMeta",
                                   {bj::required_field<&GenerationMetaText::export_version>("exportVersion"),
                                    bj::required_field<&GenerationMetaText::complete>("complete"),
                                    bj::optional_field<&GenerationMetaText::last_synced_at>("lastSyncedAt"),
                                    bj::optional_field<&GenerationMetaText::last_revalidated_at>("lastRevalidatedAt"),
                                    bj::required_field<&GenerationMetaText::attributes>("attributes")}};
  return spec;
}

// Writes an absent number as null, so the key is present in the file either way.
ordered_json optional_number(const std::optional<std::int64_t>& value) {
  return value ? ordered_json(*value) : ordered_json(nullptr);
}

}  // namespace

// Sets the version alone; every other member keeps its default.
GenerationMeta new_generation_meta(std::int64_t export_version) {
  GenerationMeta meta;
  meta.export_version = export_version;
  return meta;
}

const bj::RecordSpec& json_record_spec(bj::Tag<ManifestEntry>) {
  static const bj::RecordSpec spec{"ManifestEntry",
                                   {bj::required_field<&ManifestEntry::attribute>("attribute"),
                                    bj::required_field<&ManifestEntry::key>("key"),
                                    bj::optional_field<&ManifestEntry::url>("url")}};
  return spec;
}

// What the snapshot keeps of a ManifestEntry: the url is left out, both here and in
// manifest_snapshot_json.
const bj::RecordSpec& json_record_spec(bj::Tag<SnapshotEntry>) {
  static const bj::RecordSpec spec{"SnapshotEntry",
                                   {bj::required_field<&SnapshotEntry::attribute>("attribute"),
                                    bj::required_field<&SnapshotEntry::key>("key")}};
  return spec;
}

const bj::RecordSpec& json_record_spec(bj::Tag<ManifestSnapshot>) {
  static const bj::RecordSpec spec{"ManifestSnapshot",
                                   {bj::required_field<&ManifestSnapshot::export_version>("exportVersion"),
                                    bj::required_field<&ManifestSnapshot::saved_at>("savedAt"),
                                    bj::required_field<&ManifestSnapshot::entries>("entries")}};
  return spec;
}

const bj::RecordSpec& json_record_spec(bj::Tag<AttributeMeta>) {
  static const bj::RecordSpec spec{"AttributeMeta",
                                   {bj::required_field<&AttributeMeta::key>("key"),
                                    bj::optional_field<&AttributeMeta::etag>("etag"),
                                    bj::required_field<&AttributeMeta::fetched_at>("fetchedAt"),
                                    bj::required_field<&AttributeMeta::size>("size"),
                                    bj::required_field<&AttributeMeta::empty>("empty"),
                                    bj::optional_field<&AttributeMeta::crc32>("crc32")}};
  return spec;
}

const bj::RecordSpec& json_record_spec(bj::Tag<DbState>) {
  static const bj::RecordSpec spec{"DbState",
                                   {bj::optional_field<&DbState::current_version>("currentVersion"),
                                    bj::optional_field<&DbState::previous_version>("previousVersion")}};
  return spec;
}

base::Result<ManifestSnapshot, std::string> parse_manifest_snapshot(std::string_view text) {
  return bj::read_from_text<ManifestSnapshot>(text).map_error([](bj::ReadError e) { return e.to_string(); });
}

base::Result<DbState, std::string> parse_db_state(std::string_view text) {
  return bj::read_from_text<DbState>(text).map_error([](bj::ReadError e) { return e.to_string(); });
}

// Reads in two steps: the fixed members through the spec, then each attribute through the
// AttributeMeta spec. The first fault ends the read with an error, so one bad attribute rejects
// the whole file and no partial meta is returned.
base::Result<GenerationMeta, std::string> parse_generation_meta(std::string_view text) {
  auto read = bj::read_from_text<GenerationMetaText>(text);
  if (!read.ok()) return base::Err(read.error().to_string());
  const ordered_json& attributes = read->attributes;
  // The spec holds attributes as raw JSON, so its type is checked here. An array with elements
  // would otherwise reach it.key(), which throws for anything but an object, and an empty one
  // would pass as no attributes.
  if (!attributes.is_object()) {
    return base::Err(bj::type_error_message(bj::describe_json(attributes), bj::kExpectObject));
  }
  GenerationMeta meta;
  meta.export_version = read->export_version;
  meta.complete = read->complete;
  meta.last_synced_at = read->last_synced_at;
  meta.last_revalidated_at = read->last_revalidated_at;
  for (auto it = attributes.begin(); it != attributes.end(); ++it) {
    auto member = bj::read_from_value<AttributeMeta>(it.value());
    if (!member.ok()) return base::Err(member.error().to_string());
    meta.attributes.insert_or_assign(it.key(), std::move(member).value());
  }
  return meta;
}

base::Result<std::vector<ManifestEntry>, std::string> manifest_entries_from_value(const ordered_json& value) {
  return bj::read_from_value<std::vector<ManifestEntry>>(value).map_error(
      [](bj::ReadError e) { return e.to_string(); });
}

ordered_json manifest_snapshot_json(const ManifestSnapshot& snapshot) {
  // Created as an array at once: a default value is null, so a snapshot without entries would be
  // written with null instead of [].
  ordered_json entries = ordered_json::array();
  for (const auto& entry : snapshot.entries) {
    entries.push_back(ordered_json{{"attribute", entry.attribute}, {"key", entry.key}});
  }
  ordered_json out = ordered_json::object();
  out["exportVersion"] = snapshot.export_version;
  out["savedAt"] = snapshot.saved_at;
  out["entries"] = std::move(entries);
  return out;
}

// dump throws when a string is not valid UTF-8, so attribute names and keys must be valid by now.
std::string manifest_snapshot_text(const ManifestSnapshot& snapshot) { return manifest_snapshot_json(snapshot).dump(); }

std::string generation_meta_text(const GenerationMeta& meta) {
  // An object from the start, so that a meta without attributes writes {}. A default null would
  // fail the object check in parse_generation_meta, and the file would be set aside at the next
  // read.
  ordered_json attributes = ordered_json::object();
  for (const auto& [name, a] : meta.attributes) {
    ordered_json member = ordered_json::object();
    member["key"] = a.key;
    member["etag"] = a.etag ? ordered_json(*a.etag) : ordered_json(nullptr);
    member["fetchedAt"] = a.fetched_at;
    member["size"] = a.size;
    member["empty"] = a.empty;
    member["crc32"] = a.crc32 ? ordered_json(*a.crc32) : ordered_json(nullptr);
    attributes[name] = std::move(member);
  }
  ordered_json out = ordered_json::object();
  out["exportVersion"] = meta.export_version;
  out["complete"] = meta.complete;
  out["lastSyncedAt"] = optional_number(meta.last_synced_at);
  out["lastRevalidatedAt"] = optional_number(meta.last_revalidated_at);
  out["attributes"] = std::move(attributes);
  return out.dump();
}

// Current 8 with no previous gives {"currentVersion":8,"previousVersion":null}.
std::string db_state_text(const DbState& state) {
  ordered_json out = ordered_json::object();
  out["currentVersion"] = optional_number(state.current_version);
  out["previousVersion"] = optional_number(state.previous_version);
  return out.dump();
}

// Moves each entry into one of two lists by its attribute and keeps the given order in both. From
// a, kIndexAttribute, b, the index list gets one entry and rest gets a, b; several index entries
// would all land in index.
SplitEntries split_index_entries(std::vector<ManifestEntry> entries) {
  SplitEntries split;
  for (auto& entry : entries) {
    (entry.attribute == kIndexAttribute ? split.index : split.rest).push_back(std::move(entry));
  }
  return split;
}

}  // namespace columnar
