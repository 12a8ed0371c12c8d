#include "columnar/export/rebuild_commands.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "base/log/log.h"
#include "columnar/atomic_write.h"
#include "columnar/attribute_store.h"
#include "columnar/export/generation_writer.h"
#include "columnar/fetch/transfer.h"
#include "patent-document-model/parse_patent_document.h"
#include "store/common/clock.h"
#include "store/common/path_segment.h"
#include "store/exporter/export_columns.h"
#include "store/localdb/documents.h"
#include "store/localdb/export_bookkeeping.h"
#include "store/registry/databases.h"

namespace columnar::exporter {
namespace {

using nlohmann::ordered_json;
namespace pdm = patent_document_model;

const base::log::Logger& log() {
  static const base::log::Logger logger = base::log::logger(kRebuildLogTarget);
  return logger;
}

std::shared_ptr<std::mutex> rebuild_lock(columnar::ColumnarState& columnar, const std::string& db,
                                         std::string_view kind) {
  return columnar.rebuild_locks().get(fmt::format("{}/{}", db, kind));
}

// A purge that ran while the generation was written must not be undone by it: the
// folder would stay for good, since nothing lists the database any more.
template <typename T>
store::Result<T> forget_segment_if_purged(store::Result<T> result, const columnar::ColumnarState& columnar,
                                          const std::string& db, const std::string& segment) {
  if (!result.ok() && result.error() == store::registry::unknown_database(db)) {
    std::error_code ignored;
    std::filesystem::remove_all(columnar.root() / segment, ignored);
  }
  return result;
}

struct FetchLists {
  std::vector<std::string> fetched;
  std::vector<std::string> missing;
  std::vector<std::string> unreadable;
};

bool stored_document_reads(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return in && !in.bad() && pdm::parse_patent_document(bytes).ok();
}

enum class Download { kStored, kMissing, kUnreadable, kNotNow };

// One document from the server into the patent folder. No answer, a stall, a body past
// the cap: not now, the patent stays pending for the next run.
CacheResult<Download> download_document(const columnar::HttpClient& client, const std::string& base_url,
                                        const std::filesystem::path& file, const std::string& number) {
  auto response = columnar::fetch::perform(
      client, {fmt::format("{}/{}/{}.json", base_url, number, number), std::nullopt, kMaxPatentDocumentBytes, nullptr});
  if (response.failure) return Download::kNotNow;
  if (response.status == 404) return Download::kMissing;
  if (response.status != 200) return Download::kNotNow;
  std::string_view body(reinterpret_cast<const char*>(response.body.data()), response.body.size());
  auto document = pdm::parse_patent_document(body);
  if (!document.ok()) {
    log().warn("[local] patent unreadable publication={} error={}", number, document.error().to_string());
    return Download::kUnreadable;
  }
  auto saved = columnar::write_file_atomically(file, response.body);
  if (!saved.ok()) return base::Err(std::move(saved).error());
  return Download::kStored;
}

void note(Download download, const std::string& number, FetchLists& lists) {
  if (download == Download::kStored) lists.fetched.push_back(number);
  if (download == Download::kMissing) lists.missing.push_back(number);
  if (download == Download::kUnreadable) lists.unreadable.push_back(number);
}

// One pending number; a failure of the save ends the rebuild.
CacheResult<void> bring_document(const columnar::HttpClient& client, const std::string& base_url,
                                 const std::filesystem::path& folder, const std::string& number, FetchLists& lists) {
  if (!store::check_path_segment(number).ok()) {
    lists.missing.push_back(number);
    return base::Ok();
  }
  const auto file = folder / (number + ".json");
  std::error_code ec;
  // A stored document is kept when it still reads; a damaged one is fetched again.
  if (std::filesystem::exists(std::filesystem::status(file, ec)) && stored_document_reads(file)) {
    lists.fetched.push_back(number);
    return base::Ok();
  }
  TRY_ASSIGN(Download download, download_document(client, base_url, file, number));
  note(download, number, lists);
  return base::Ok();
}

// A stored document found damaged while the rows are built is fetched again on the
// spot, as a pending one is, so that its row has its cells in this very generation.
// What the server answers is noted in `lists`; a failure to save it leaves the
// document damaged.
store::exporter::DocumentRefetch refetch_on_the_spot(const columnar::HttpClient& client, const std::string& base_url,
                                                     const std::filesystem::path& folder, FetchLists& lists) {
  return [&client, &base_url, &folder, &lists](const std::string& number) {
    if (base_url.empty()) return false;
    log().warn("[local] patent document damaged publication={}; fetched again", number);
    auto download = download_document(client, base_url, folder / (number + ".json"), number);
    if (!download.ok()) {
      log().warn("[local] patent document publication={} not saved: {}", number, download.error().text);
      return false;
    }
    note(*download, number, lists);
    return *download == Download::kStored;
  };
}

// What the refetches found: documents the server has no more or that do not read are
// recorded so; those it could not give now are pending again, so that the next rebuild
// fetches them instead of keeping them "cached" for good. A damaged file stays until
// then: other databases may list the same patent, and their rebuilds find it damaged
// too.
store::Result<void> record_refetches(store::state::StoreState& store, const std::string& db,
                                     const FetchLists& refetched, const std::vector<std::string>& damaged) {
  auto answered = [](const std::vector<std::string>& list, const std::string& number) {
    return std::find(list.begin(), list.end(), number) != list.end();
  };
  std::vector<std::string> again;
  for (const auto& number : damaged) {
    if (answered(refetched.missing, number) || answered(refetched.unreadable, number)) continue;
    log().warn("[local] patent document damaged publication={}; fetched again on the next rebuild", number);
    again.push_back(number);
  }
  if (again.empty() && refetched.missing.empty() && refetched.unreadable.empty()) return base::Ok();
  return store.with_database(db, [&](store::sqlite::Connection& c) -> store::Result<void> {
    TRY_VOID(store::localdb::set_patent_corpus_state(c, {}, refetched.missing, refetched.unreadable));
    TRY_ASSIGN(auto transaction, c.transaction());
    for (const auto& number : again) {
      TRY_VOID(c.execute_cached("UPDATE patents SET corpus = 'pending' WHERE pub = ?1", {number}));
    }
    return transaction.commit();
  });
}

// The generation the database names as its export is there to be read whole: a
// truncated column, a damaged meta or a removed folder leaves the columns blank until
// a rebuild writes them again, whatever the dirty marker says. Version 0 names none (the
// kind was never exported): with nothing marked, there is nothing to write.
bool named_generation_intact(const columnar::ColumnarState& columnar, const std::string& segment,
                             std::int64_t version, std::vector<std::string> columns) {
  if (version == 0) return true;
  columns.insert(columns.begin(), std::string(columnar::kIndexAttribute));
  return columnar::generation_intact(columnar::generation_dir(columnar.root(), segment, version), columns);
}

std::vector<std::string> patent_export_columns() {
  auto names = store::exporter::export_column_names();
  return std::vector<std::string>(names.begin(), names.end());
}

std::vector<std::string> record_export_columns(pdm::DocumentKind kind) {
  std::vector<std::string> names;
  for (const auto& column : pdm::kind_columns(kind)) names.emplace_back(column.name);
  return names;
}

std::string strip_trailing_slashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

ordered_json ExportRebuildSummary::to_json() const {
  return ordered_json{{"rebuilt", rebuilt}, {"exportVersion", export_version}, {"fetched", fetched},
                      {"missing", missing}, {"unreadable", unreadable},         {"pending", pending}};
}

CacheResult<ExportRebuildSummary> local_export_rebuild(store::state::StoreState& store,
                                                       columnar::ColumnarState& columnar,
                                                       const store::commands::ChangeEmitter& emit,
                                                       const std::string& db,
                                                       const std::string& patent_documents_base_url) {
  TRY_VOID(store::check_path_segment(db));
  auto lock = rebuild_lock(columnar, db, "patent");
  std::lock_guard held(*lock);
  TRY_ASSIGN(auto pending, store.with_database(db, [](store::sqlite::Connection& c) {
    return store::localdb::query_pending_patents(c);
  }));
  const auto folder = store.patents_blob_dir();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return base::Err(ColumnarError::io(ec.message()));
  const std::string base_url = strip_trailing_slashes(patent_documents_base_url);
  FetchLists lists;
  // Without a base URL (a rebuild a read asked for) nothing is downloaded: the pending
  // patents stay pending.
  if (!base_url.empty()) {
    for (const auto& number : pending) TRY_VOID(bring_document(columnar.client(), base_url, folder, number, lists));
  }

  const std::int64_t started = store::now_unix_ms();
  struct Export {
    bool dirty = false;
    std::int64_t version = 0;
    std::vector<std::string> numbers;
  };
  TRY_ASSIGN(Export current, store.with_database(db, [&](store::sqlite::Connection& c) -> store::Result<Export> {
    TRY_VOID(store::localdb::set_patent_corpus_state(c, lists.fetched, lists.missing, lists.unreadable));
    Export e;
    TRY_ASSIGN(e.dirty, store::localdb::query_patent_export_dirty(c));
    TRY_ASSIGN(e.version, store::localdb::query_patent_export_version(c));
    TRY_ASSIGN(e.numbers, store::localdb::list_patent_pubs(c));
    return e;
  }));
  ExportRebuildSummary summary;
  summary.missing = static_cast<std::uint32_t>(lists.missing.size());
  summary.unreadable = static_cast<std::uint32_t>(lists.unreadable.size());
  summary.pending = static_cast<std::uint32_t>(pending.size() - lists.fetched.size() - lists.missing.size() -
                                               lists.unreadable.size());
  summary.export_version = current.version;
  if (!current.dirty && lists.fetched.empty() &&
      named_generation_intact(columnar, db, current.version, patent_export_columns())) {
    return summary;
  }

  const std::int64_t next = current.version + 1;
  std::vector<std::string> damaged;
  FetchLists refetched;
  TRY_VOID(write_patent_generation({columnar.root(), db, next, &columnar.guards()}, current.numbers, folder, &damaged,
                                   refetch_on_the_spot(columnar.client(), base_url, folder, refetched)));
  TRY_VOID(forget_segment_if_purged(store.with_database(db,
                                                        [&](store::sqlite::Connection& c) {
                                                          return store::localdb::reset_patent_export_dirty(c, db, next,
                                                                                                           started);
                                                        }),
                                    columnar, db, db));
  TRY_VOID(record_refetches(store, db, refetched, damaged));
  emit(store::commands::StoreChanged{db, false});
  summary.rebuilt = true;
  summary.export_version = next;
  summary.fetched = static_cast<std::uint32_t>(lists.fetched.size());
  return summary;
}

CacheResult<bool> local_records_rebuild(store::state::StoreState& store, columnar::ColumnarState& columnar,
                                        const store::commands::ChangeEmitter& emit, const std::string& db,
                                        const std::string& kind) {
  auto document_kind = pdm::document_kind_from_name(kind);
  if (!document_kind || *document_kind == pdm::DocumentKind::kPatent) {
    return base::Err(ColumnarError::io(fmt::format("unknown record kind: {}", kind)));
  }
  TRY_VOID(store::check_path_segment(db));
  auto lock = rebuild_lock(columnar, db, kind);
  std::lock_guard held(*lock);
  const std::int64_t started = store::now_unix_ms();
  const std::optional<std::string> kind_name = kind;
  struct Read {
    store::localdb::ExportVersions versions;
    std::vector<store::exporter::Record> records;
  };
  const std::string segment = db + "_" + kind;
  // The records are read only when the export is dirty or its generation is not whole;
  // the second read takes the versions again with them, so that what is recorded at
  // the end matches the records written.
  auto read_rows = [&](bool with_records) {
    return store.with_database(db, [&](store::sqlite::Connection& c) -> store::Result<Read> {
      Read r;
      TRY_ASSIGN(r.versions, store::localdb::query_export_versions(c, kind_name));
      if (r.versions.dirty_value == 0 && !with_records) return r;
      TRY_ASSIGN(auto rows, store::localdb::load_records_for_rebuild(c, kind_name));
      r.records.reserve(rows.size());
      for (auto& [id, doc] : rows) r.records.push_back(store::exporter::Record{std::move(id), std::move(doc)});
      return r;
    });
  };
  TRY_ASSIGN(Read read, read_rows(false));
  if (read.versions.dirty_value == 0) {
    if (named_generation_intact(columnar, segment, read.versions.version, record_export_columns(*document_kind))) {
      return false;
    }
    TRY_ASSIGN(read, read_rows(true));
  }
  const std::int64_t next = read.versions.version + 1;
  TRY_VOID(write_records_generation({columnar.root(), segment, next, &columnar.guards()}, *document_kind,
                                    std::move(read.records)));
  TRY_VOID(forget_segment_if_purged(store.with_database(db,
                                                        [&](store::sqlite::Connection& c) {
                                                          return store::localdb::clear_export_dirty_and_purge(
                                                              c, db, kind_name, next, read.versions.dirty_value,
                                                              started);
                                                        }),
                                    columnar, db, segment));
  emit(store::commands::StoreChanged{db, false});
  return true;
}

}  // namespace columnar::exporter
