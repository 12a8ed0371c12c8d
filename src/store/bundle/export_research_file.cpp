// The research archive export.
#include "store/bundle/export_research_file.h"

#include <fmt/format.h>

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/json/json_value_reader.h"
#include "store/bundle/archive_texts.h"
#include "store/bundle/attachment_names.h"
#include "store/bundle/removed_rule.h"
#include "store/bundle/scratch_folder.h"
#include "store/bundle/zip_writer.h"
#include "store/common/clock.h"
#include "base/json/sorted_writer.h"
#include "store/common/store_result.h"

namespace store::bundle {
namespace {

namespace fs = std::filesystem;
using Row = sqlite::Row;

// Turns one research database into a zip in two passes inside one read transaction. The first pass
// collects the ids of removed records, then spools each table to a scratch file, counting lines
// and noting attachments in an Export. The second builds the README and manifest from that state
// and copies the spooled files and the attachment bytes into a part file, which is then renamed.
// The order matters: the removed sets filter what is read later, and the manifest needs the final
// counts. The other entry points wrap this writer and differ in how they hand over the finished
// file.
constexpr int kManifestIndent = 2;
// Also the order of these entries in the archive.
constexpr const char* kDocumentTables[] = {"databases", "pages", "charts", "attributes", "products", "values"};
constexpr std::size_t kSpoolBufferBytes = std::size_t{1} << 20;

StoreError os_error(int code) { return StoreError::io(std::strerror(code)); }

// One table file written to the scratch folder line by line as its rows are read, so
// that no table is held in memory; the zip writer reads it back while it deflates.
class SpooledTable {
 public:
  // The table owns the stream before anything else is done with it. The buffer size has to be set
  // before the first write to the stream.
  static Result<SpooledTable> open(std::string name, fs::path file) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return base::Err(os_error(errno));
    SpooledTable table(std::move(name), std::move(file), out);
    std::setvbuf(out, nullptr, _IOFBF, kSpoolBufferBytes);
    return table;
  }
  // The source gives up its stream, so that its destructor does not close the one the new object
  // now holds.
  SpooledTable(SpooledTable&& other) noexcept
      : name_(std::move(other.name_)), file_(std::move(other.file_)), out_(std::exchange(other.out_, nullptr)),
        lines_(other.lines_) {}
  SpooledTable& operator=(SpooledTable&&) = delete;
  // Closes the stream only when an error ended the export before close(); the result is dropped,
  // as the file is then of no use.
  ~SpooledTable() {
    if (out_) std::fclose(out_);
  }

  // The count goes up only once the whole line is accepted, because the manifest reports it.
  // Acceptance may mean no more than a place in the buffer, so a full disk can first show in
  // close().
  Result<void> line(const Json& value) {
    auto written = base::json::to_sorted_string(value);
    if (!written.ok()) return base::Err(StoreError::io(written.error()));
    written->push_back('\n');
    if (std::fwrite(written->data(), 1, written->size(), out_) != written->size()) return base::Err(os_error(errno));
    ++lines_;
    return base::Ok();
  }
  // Flushes what is still buffered, so its error counts as a failed write. The stream is taken out
  // of out_ first, since fclose ends it even on failure and the destructor must not close it
  // again. No line() may follow.
  Result<void> close() {
    std::FILE* out = std::exchange(out_, nullptr);
    if (std::fclose(out) != 0) return base::Err(os_error(errno));
    return base::Ok();
  }

  const std::string& name() const { return name_; }
  const fs::path& file() const { return file_; }
  uint64_t lines() const { return lines_; }

 private:
  SpooledTable(std::string name, fs::path file, std::FILE* out)
      : name_(std::move(name)), file_(std::move(file)), out_(out) {}
  std::string name_;
  fs::path file_;
  std::FILE* out_;
  uint64_t lines_ = 0;
};

// What the second pass needs to write one attachment: the full entry name with its "files/"
// prefix, the media key to fetch the bytes by, and their size. The bytes themselves are not held
// here.
struct Attachment {
  std::string entry;
  std::string key;
  uint64_t size = 0;
};

// The working state of one export: what was left out so far, and the entries spooled.
struct Export {
  fs::path scratch;
  TextSet removed_attributes;
  // Ids of removed products, patents, papers and standards together.
  TextSet removed_records;
  // Starts as a copy of removed_records, goes through the document filter, and then decides which
  // snapshots and deltas are left out by key.
  TextSet removed_ids;
  // The first databases document that was kept; the manifest takes its id and name from it.
  std::optional<Json> first_database;
  std::vector<SpooledTable> tables;  // in archive order, media.ndjson last
  std::vector<Attachment> attachments;
  bool with_papers = false;
};

// Files are numbered by position: databases is 0.ndjson and patents, after the six document
// tables, 6.ndjson. The table's own name is used only for the zip entry. The pointer holds as long
// as the vector neither reallocates nor drops the table.
Result<SpooledTable*> begin_table(Export& out, std::string name) {
  fs::path file = out.scratch / (std::to_string(out.tables.size()) + std::string(kTableSuffix));
  TRY_ASSIGN(SpooledTable table, SpooledTable::open(std::move(name), std::move(file)));
  out.tables.push_back(std::move(table));
  return &out.tables.back();
}

std::optional<Json> parsed(std::string_view text) {
  auto value = base::json::read_json_value(text);
  if (!value.ok()) return std::nullopt;
  return std::move(value).value();
}

// Runs a parameterless query and hands each row to fn.
template <typename F>
Result<void> each_row(sqlite::Connection& db, std::string_view sql, F&& fn) {
  TRY_ASSIGN(sqlite::Statement statement, db.prepare(sql));
  return statement.for_each({}, std::forward<F>(fn));
}

Result<void> read_removed_sets(sqlite::Connection& db, Export& out) {
  // The ->> operator gives SQL NULL both for a missing deletedAt and for a JSON null, so either
  // one counts as not removed.
  TRY_ASSIGN(out.removed_attributes,
             query_id_set(db, "SELECT id FROM attributes WHERE doc ->> '$.deletedAt' IS NOT NULL"));
  for (const char* sql : {"SELECT id FROM products WHERE doc ->> '$.deletedAt' IS NOT NULL",
                          "SELECT pub FROM patents WHERE deletedAt IS NOT NULL",
                          "SELECT id FROM papers WHERE deletedAt IS NOT NULL",
                          "SELECT id FROM standards WHERE deletedAt IS NOT NULL"}) {
    TRY_ASSIGN(TextSet ids, query_id_set(db, sql));
    out.removed_records.merge(ids);
  }
  // Copied only after all four tables are merged, so that it begins with every removed record.
  out.removed_ids = out.removed_records;
  return base::Ok();
}

Result<void> read_document_tables(sqlite::Connection& db, Export& out) {
  for (const char* table : kDocumentTables) {
    TRY_ASSIGN(SpooledTable * kept, begin_table(out, table));
    const bool databases = std::string_view(table) == "databases";
    // The name is quoted because VALUES is an SQL keyword.
    TRY_VOID(each_row(db, fmt::format("SELECT doc FROM \"{}\"", table), [&](const Row& row) -> Result<void> {
      TRY_ASSIGN(std::string text, row.text(0));
      auto doc = base::json::read_json_value(text);
      // A document that does not parse fails the whole export, unlike the notes and events further
      // down, which get a substitute.
      if (!doc.ok()) return base::Err(StoreError::io(doc.error().to_string()));
      if (!keep_unless_removed(table, out.removed_records, out.removed_attributes, out.removed_ids, *doc)) {
        return base::Ok();
      }
      // Copied rather than moved, as the same document is written on the next line.
      if (databases && !out.first_database) out.first_database = *doc;
      return kept->line(*doc);
    }));
    TRY_VOID(kept->close());
  }
  return base::Ok();
}

// Patents get an entry even with no rows. Papers and standards get one only when they have rows,
// and either of them turns on the README's extra paragraph.
Result<void> read_record_lists(sqlite::Connection& db, Export& out) {
  TRY_ASSIGN(SpooledTable * patents, begin_table(out, "patents"));
  TRY_VOID(each_row(db, "SELECT seq, pub, added_at, corpus FROM patents WHERE deletedAt IS NULL ORDER BY seq",
                    [&](const Row& row) -> Result<void> {
                      Json line = Json::object();
                      TRY_ASSIGN(line["seq"], row.int64(0));
                      TRY_ASSIGN(line["pub"], row.text(1));
                      TRY_ASSIGN(line["added_at"], row.int64(2));
                      TRY_ASSIGN(line["corpus"], row.text(3));
                      return patents->line(line);
                    }));
  TRY_VOID(patents->close());
  for (const char* table : {"papers", "standards"}) {
    TRY_ASSIGN(SpooledTable * list, begin_table(out, table));
    TRY_VOID(each_row(db, fmt::format("SELECT seq, id, added_at FROM {} WHERE deletedAt IS NULL ORDER BY seq", table),
                      [&](const Row& row) -> Result<void> {
                        Json line = Json::object();
                        TRY_ASSIGN(line["seq"], row.int64(0));
                        TRY_ASSIGN(line["id"], row.text(1));
                        TRY_ASSIGN(line["added_at"], row.int64(2));
                        return list->line(line);
                      }));
    TRY_VOID(list->close());
    // An empty list is taken back: its file goes first, since `list` points into the vector and is
    // dead after pop_back. The manifest is built from out.tables and so does not name it. If
    // papers is empty, standards takes over its number, 7.ndjson.
    if (list->lines() == 0) {
      std::error_code ignored;
      fs::remove(list->file(), ignored);
      out.tables.pop_back();
      continue;
    }
    out.with_papers = true;
  }
  return base::Ok();
}

Result<void> read_note_tables(sqlite::Connection& db, Export& out) {
  TRY_ASSIGN(SpooledTable * snapshots, begin_table(out, "snapshots"));
  TRY_VOID(each_row(db, "SELECT key, version, content FROM snapshots", [&](const Row& row) -> Result<void> {
    TRY_ASSIGN(std::string key, row.text(0));
    // Notes of removed records are skipped by key, so this has to run after the document tables
    // have been filtered.
    if (out.removed_ids.count(key)) return base::Ok();
    Json line = Json::object();
    TRY_ASSIGN(line["version"], row.int64(1));
    TRY_ASSIGN(std::string content, row.text(2));
    auto value = parsed(content);
    // Content that is not JSON is kept as a JSON string holding the raw text, so nothing of it is
    // lost.
    line["content"] = value ? std::move(*value) : Json(std::move(content));
    line["key"] = std::move(key);
    return snapshots->line(line);
  }));
  TRY_VOID(snapshots->close());

  TRY_ASSIGN(SpooledTable * deltas, begin_table(out, "deltas"));
  TRY_VOID(each_row(db, "SELECT key, version, clientId, steps FROM deltas", [&](const Row& row) -> Result<void> {
    TRY_ASSIGN(std::string key, row.text(0));
    if (out.removed_ids.count(key)) return base::Ok();
    Json line = Json::object();
    TRY_ASSIGN(line["version"], row.int64(1));
    TRY_ASSIGN(std::string client, row.text(2));
    TRY_ASSIGN(std::string steps, row.text(3));
    auto client_value = parsed(client);
    auto steps_value = parsed(steps);
    // Unreadable values become null here and an empty array for the steps; the line is still
    // written, with its key and version.
    line["clientId"] = client_value ? std::move(*client_value) : Json(nullptr);
    line["steps"] = steps_value ? std::move(*steps_value) : Json::array();
    line["key"] = std::move(key);
    return deltas->line(line);
  }));
  TRY_VOID(deltas->close());

  TRY_ASSIGN(SpooledTable * events, begin_table(out, "events"));
  TRY_VOID(each_row(db, "SELECT doc FROM events ORDER BY created_at", [&](const Row& row) -> Result<void> {
    TRY_ASSIGN(std::string doc, row.text(0));
    auto value = parsed(doc);
    // An unreadable event becomes a null line, so the entry has as many lines as the table has
    // rows.
    return events->line(value ? std::move(*value) : Json(nullptr));
  }));
  return events->close();
}

// The media lines and the attachments' names and sizes; their bytes are read when the
// zip writer comes to each of them.
Result<void> read_media(sqlite::Connection& db, Export& out) {
  // One namer for all rows, as names must be unique across the archive: two attachments stored as
  // a.png become a.png and a-2.png.
  AttachmentNamer namer;
  TRY_ASSIGN(SpooledTable * media, begin_table(out, "media"));
  // length(bytes) gives the size without handing the blob to this code, so attachments are not
  // gathered in memory during this pass.
  TRY_VOID(each_row(db, "SELECT key, name, mime, length(bytes), created_at FROM media", [&](const Row& row) -> Result<void> {
    TRY_ASSIGN(std::string key, row.text(0));
    TRY_ASSIGN(std::string name, row.text(1));
    TRY_ASSIGN(std::string mime, row.text(2));
    TRY_ASSIGN(int64_t size, row.int64(3));
    TRY_ASSIGN(int64_t created_at, row.int64(4));
    std::string path = std::string(kFilesPrefix) + namer.name_for(name, key, mime);
    Json line = Json::object();
    line["created_at"] = created_at;
    line["key"] = key;
    line["mime"] = std::move(mime);
    line["name"] = std::move(name);
    line["path"] = path;
    // The same path goes into the media line and the zip entry, which is how a reader finds the
    // bytes. The moves come last because the line has copied both strings by then.
    out.attachments.push_back({std::move(path), std::move(key), static_cast<uint64_t>(size)});
    return media->line(line);
  }));
  return media->close();
}

// The fallback covers a document that is no object, a missing member and a member that is not a
// string.
std::string text_member(const Json& doc, const char* key, std::string fallback) {
  if (!doc.is_object()) return fallback;
  auto it = doc.find(key);
  return it != doc.end() && it->is_string() ? it->get<std::string>() : fallback;
}

Result<Bytes> manifest_bytes(const Export& out, int64_t exported_at) {
  // With no database kept this is a JSON null, and both members below take their fallbacks.
  const Json first = out.first_database.value_or(Json());
  // nlohmann's plain json keeps object members sorted by key bytes at every level:
  // the manifest's required order.
  nlohmann::json manifest;
  manifest["database"]["id"] = text_member(first, "_id", "");
  manifest["database"]["name"] = text_member(first, "name", std::string(kUntitled));
  manifest["entries"] = nlohmann::json::object();
  // Counts are keyed by entry name, such as "patents.ndjson"; the attachments are counted together
  // under "files".
  for (const auto& table : out.tables) manifest["entries"][table.name() + std::string(kTableSuffix)] = table.lines();
  manifest["entries"]["files"] = out.attachments.size();
  manifest["exportedAt"] = exported_at;
  manifest["format"] = kFormat;
  manifest["schemaVersion"] = kSchemaVersion;
  std::string text;
  // dump() throws on a string that is not valid UTF-8, and the database name comes from stored
  // data; the exception is turned into an ordinary error.
  try {
    text = manifest.dump(kManifestIndent);
  } catch (const std::exception& e) {
    return base::Err(StoreError::io(e.what()));
  }
  text += '\n';
  return Bytes(text.begin(), text.end());
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Writes the entries in a fixed order: README, manifest, tables, attachments. Texts are deflated,
// attachments stored uncompressed.
Result<void> assemble(sqlite::Connection& db, const Export& out, const fs::path& part, int64_t exported_at,
                      DosTime text_time, DosTime file_time) {
  TRY_ASSIGN(ZipWriter zip, ZipWriter::create_file(part));
  using Method = ZipWriter::Method;
  TRY_VOID(zip.add(std::string(kReadmeEntry), bytes_of(readme_text(out.with_papers)), Method::Deflate, text_time));
  TRY_ASSIGN(Bytes manifest, manifest_bytes(out, exported_at));
  TRY_VOID(zip.add(std::string(kManifestEntry), std::move(manifest), Method::Deflate, text_time));
  for (const auto& table : out.tables) {
    TRY_VOID(zip.add_file(table.name() + std::string(kTableSuffix), table.file(), Method::Deflate, text_time));
  }
  // Prepared once and run again for each attachment, with its key as the parameter.
  TRY_ASSIGN(sqlite::Statement blob, db.prepare("SELECT bytes FROM media WHERE key = ?1"));
  for (const auto& attachment : out.attachments) {
    auto read = [&blob, key = attachment.key]() -> Result<Bytes> {
      return blob.query_row({key}, [](const Row& row) { return row.blob(0); });
    };
    // The size was measured in the first pass. It still fits the blob read here because both
    // passes run in the same read transaction.
    TRY_VOID(zip.add_read_later(attachment.entry, attachment.size, read, Method::Store, file_time));
  }
  TRY_ASSIGN(Bytes none, zip.finish());
  (void)none;
  return base::Ok();
}

DosTime dos_now() { return dos_time_of(std::time(nullptr)); }

// The suffix is appended to the file name, so out.zip becomes out.zip.part in the same folder, and
// the later rename stays within one file system.
fs::path part_path_of(const fs::path& destination) {
  fs::path part = destination;
  part += kPartSuffix;
  return part;
}

}  // namespace

Result<void> write_research_file(sqlite::Connection& db, const fs::path& destination, const fs::path& scratch_dir) {
  // One read transaction: every table, and the attachments read while the zip is
  // written, come from the same moment of the database.
  TRY_ASSIGN(sqlite::Transaction snapshot, db.transaction());
  // Declared before `out`, so on every return the spooled tables close their streams before the
  // folder is removed.
  TRY_ASSIGN(ScratchFolder scratch, ScratchFolder::make(scratch_dir));
  Export out;
  out.scratch = scratch.path();
  // At most 13 tables are begun: six of documents, three record lists, three for notes and events,
  // and media. The vector therefore does not reallocate, and the pointers from begin_table stay
  // good while a table is filled.
  out.tables.reserve(16);
  TRY_VOID(read_removed_sets(db, out));
  TRY_VOID(read_document_tables(db, out));
  TRY_VOID(read_record_lists(db, out));
  TRY_VOID(read_note_tables(db, out));
  TRY_VOID(read_media(db, out));
  const int64_t exported_at = now_unix_ms();
  const DosTime text_time = dos_now();
  const DosTime file_time = dos_now();
  const fs::path part = part_path_of(destination);
  std::error_code ec;
  auto assembled = assemble(db, out, part, exported_at, text_time, file_time);
  // The rename replaces an existing destination in one step, so an export that fails before it
  // leaves the earlier file as it was.
  if (assembled.ok()) fs::rename(part, destination, ec);
  // Reached by a failed write and by a failed rename; the part file goes in both cases. The
  // writing error is reported first, as no rename was tried then.
  if (!assembled.ok() || ec) {
    std::error_code ignored;
    fs::remove(part, ignored);
    if (!assembled.ok()) return assembled;
    return base::Err(StoreError::io(ec.message()));
  }
  return snapshot.commit();
}

Result<void> with_research_file(sqlite::Connection& db, const fs::path& scratch_dir,
                                const std::function<Result<void>(const fs::path& archive)>& use) {
  TRY_ASSIGN(ScratchFolder scratch, ScratchFolder::make(scratch_dir));
  const fs::path file = scratch.path() / "archive.zip";
  // The writer makes its own scratch folder inside this one, so the spooled files, the part file
  // and the archive all lie under the one folder.
  TRY_VOID(write_research_file(db, file, scratch.path()));
  return use(file);
}

// The file is opened while its folder still exists. On POSIX systems an open descriptor keeps the
// contents readable after the name is deleted, so the archive outlives the cleanup.
Result<base::io::AnonymousFile> open_research_file(sqlite::Connection& db, const fs::path& scratch_dir) {
  std::optional<base::io::AnonymousFile> opened;
  TRY_VOID(with_research_file(db, scratch_dir, [&](const fs::path& file) -> Result<void> {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return base::Err(StoreError::os(errno));
    opened.emplace(base::io::AnonymousFile::adopt(fd));
    return base::Ok();
  }));
  // Set whenever this line is reached: the callback either fills it or returns an error, which
  // TRY_VOID passes on.
  return std::move(*opened);
}

// Holds the whole archive in memory, so its cost grows with the attachments; open_research_file
// gives the same archive without that. The bytes are copied inside the callback because the file
// is gone once with_research_file returns.
Result<Bytes> export_research_file(sqlite::Connection& db, const fs::path& scratch_dir) {
  Bytes bytes;
  TRY_VOID(with_research_file(db, scratch_dir, [&](const fs::path& file) -> Result<void> {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return base::Err(StoreError::io("the archive could not be read back: " + file.string()));
    return base::Ok();
  }));
  return bytes;
}

}  // namespace store::bundle
