// Key-value, optimistic-insert and cached-document command bodies.
#include "store/commands/app_commands.h"

#include <fstream>
#include <iterator>

#include "base/json/json_value_reader.h"
#include "store/schema/app_db.h"

namespace store::commands {
namespace {

// Patent documents are a few hundred kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxCorpusDocumentBytes = 64ull << 20;

}  // namespace

// The key-value and optimistic-insert commands borrow the app database through with_app_db, run
// one schema call on it and wrap the outcome as JSON, returning early with the error if it fails.
// A key without a value is no failure: it answers null, as the writes do on success. The
// cached-document read uses no database; it parses a file under patents_blob_dir() and turns its
// failures into null.
JsonResult store_kv_get(state::StoreState& state, std::string_view key) {
  TRY_ASSIGN(auto value, state.with_app_db([&](sqlite::Connection& db) { return schema::kv_get(db, key); }));
  return value ? Json(*value) : Json(nullptr);
}

JsonResult store_kv_set(state::StoreState& state, std::string_view key, std::string_view value) {
  TRY_VOID(state.with_app_db([&](sqlite::Connection& db) { return schema::kv_set(db, key, value); }));
  return Json(nullptr);
}

JsonResult store_kv_delete(state::StoreState& state, std::string_view key) {
  TRY_VOID(state.with_app_db([&](sqlite::Connection& db) { return schema::kv_delete(db, key); }));
  return Json(nullptr);
}

JsonResult optimistic_get(state::StoreState& state, std::string_view database) {
  TRY_ASSIGN(auto pubs,
             state.with_app_db([&](sqlite::Connection& db) { return schema::optimistic_list(db, database); }));
  Json out = Json::object();
  out["inserts"] = pubs;
  return out;
}

JsonResult optimistic_set(state::StoreState& state, std::string_view database,
                          const std::vector<std::string>& inserts) {
  TRY_VOID(state.with_app_db(
      [&](sqlite::Connection& db) { return schema::optimistic_replace(db, database, inserts); }));
  return Json(nullptr);
}

Json corpus_get(state::StoreState& state, std::string_view publication) {
  // Has to come before the path is built, because the publication becomes part of a file name.
  if (!check_path_segment(publication).ok()) return nullptr;
  std::filesystem::path path = state.patents_blob_dir() / (std::string(publication) + ".json");
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  // Checked before the read so that an oversized file is not loaded; exactly 67108864 bytes still
  // pass. A missing file sets ec and ends here too.
  if (ec || size > kMaxCorpusDocumentBytes) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return nullptr;
  auto value = base::json::read_json_value(text);
  if (!value.ok()) return nullptr;
  return std::move(value).value();
}

}  // namespace store::commands
