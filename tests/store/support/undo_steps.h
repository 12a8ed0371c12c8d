// Undo of whole steps from the stored operation documents, the way the interface
// composes it: one operations:apply per operation, newest first, each with the
// inverse writes of its images (or the restore writes of a trash entry) and the
// write that marks the operation undone. The step's operations are read again after
// each apply, because undoing one operation can bring back another (a trash entry
// that a re-added record had taken away).
//
// What it cannot put back, by the store's design: rows a mutation inserted are
// soft-deleted rather than removed; `updated_at` is set by every `fields` write;
// view-settings entries a removal took out are not put back.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/localdb/types.h"

namespace store::testing {

using Json = store::localdb::Json;
using Mutate = std::function<store::Result<Json>(std::string_view name, const Json& args)>;

inline bool is_record_table(std::string_view table) {
  return table == "patents" || table == "papers" || table == "standards";
}

inline std::string record_table_of_kind(const std::string& kind) {
  if (kind == "patent" || kind == "paper" || kind == "standard") return kind + "s";
  return {};
}

// The inverse writes of one captured operation, last image first.
inline Json inverse_image_writes(const Json& operation) {
  Json writes = Json::array();
  const Json& images = operation["images"];
  int64_t leftover_stamp = operation.value("stackedAt", int64_t{0});
  for (auto it = images.rbegin(); it != images.rend(); ++it) {
    const Json& image = *it;
    std::string table = image["table"];
    const Json& id = image["id"];
    const Json& before = image["before"];
    const Json& after = image["after"];
    if (table == "operations") {
      // A trash entry a re-added record took away: the record pages that came back
      // with the record go to the trash again, then the entry is put back.
      Json pages = Json::array();
      const Json& stamp = before["deletedAt"];
      for (const auto& page : before["trash"].value("pages", Json::array())) {
        bool still_listed = after.is_object() && after["trash"].contains("pages") &&
                            std::find(after["trash"]["pages"].begin(), after["trash"]["pages"].end(), page) !=
                                after["trash"]["pages"].end();
        if (!still_listed) pages.push_back(page);
      }
      if (!pages.empty() && stamp.is_number_integer())
        writes.push_back({{"kind", "stamp"}, {"table", "pages"}, {"ids", pages}, {"deletedAt", stamp}});
      writes.push_back({{"kind", "operation"}, {"id", id}, {"expect", after}, {"doc", before}});
    } else if (is_record_table(table)) {
      // Inserted records go back to the trash; taken-back ones get their old stamp.
      int64_t stamp = before.is_object() && before.contains("deletedAt") ? before["deletedAt"].get<int64_t>()
                                                                         : leftover_stamp;
      writes.push_back({{"kind", "stamp"}, {"table", table}, {"ids", {id}}, {"deletedAt", stamp}});
    } else if (before.is_null()) {
      writes.push_back({{"kind", "stamp"}, {"table", table}, {"ids", {id}}, {"deletedAt", leftover_stamp}});
    } else if (after.is_null()) {
      // Only cell values are ever deleted outright; the cell write puts them back.
      writes.push_back({{"kind", "cell"},
                        {"record", before["record"]},
                        {"attribute", before["attribute"]},
                        {"expect", nullptr},
                        {"row", before}});
    } else {
      Json set = Json::object();
      Json unset = Json::array();
      for (const auto& [key, value] : before.items())
        if (!after.contains(key) || after[key] != value) set[key] = value;
      for (const auto& [key, value] : after.items())
        if (!before.contains(key)) unset.push_back(key);
      writes.push_back({{"kind", "fields"}, {"table", table}, {"id", id}, {"set", set}, {"unset", unset}});
    }
  }
  return writes;
}

// The restore writes of a trash entry: every listed row leaves the trash.
inline Json trash_restore_writes(const Json& operation) {
  Json writes = Json::array();
  const Json& trash = operation["trash"];
  const Json& stamp = operation["deletedAt"];
  auto unstamp = [&](const std::string& table, const Json& ids) {
    if (ids.is_array() && !ids.empty())
      writes.push_back({{"kind", "unstamp"}, {"table", table}, {"ids", ids}, {"deletedAt", stamp}});
  };
  std::string records = record_table_of_kind(trash.value("kind", std::string()));
  if (!records.empty() && trash.contains("records")) unstamp(records, trash["records"]);
  for (const char* table : {"products", "attributes", "charts", "values", "pages"})
    if (trash.contains(table)) unstamp(table, trash[table]);
  return writes;
}

inline Json undone(Json operation, int64_t now) {
  operation["state"] = "undone";
  operation["changedAt"] = now;
  return operation;
}

// Undoes every done operation of `step`; a failure names the step and the answer.
inline ::testing::AssertionResult undo_step(store::localdb::ResearchDbConnection& db, const Mutate& mutate,
                                             const std::string& step, int64_t now) {
  constexpr int kMaxRounds = 1000;
  for (int round = 0; round < kMaxRounds; ++round) {
    auto statement = db.prepare(
        "SELECT doc FROM operations WHERE doc ->> '$.step' = ?1 AND doc ->> '$.state' = 'done'\n"
        "ORDER BY doc ->> '$.stackedAt' DESC, rowid DESC LIMIT 1");
    if (!statement.ok()) return ::testing::AssertionFailure() << statement.error().message;
    auto text = statement->query_optional({step}, [](const sqlite::Row& row) { return row.text(0); });
    if (!text.ok()) return ::testing::AssertionFailure() << text.error().message;
    if (!*text) return ::testing::AssertionSuccess();
    Json operation = Json::parse(**text);
    if (operation.contains("overflow")) return ::testing::AssertionFailure() << "step " << step << " overflowed";
    Json writes = operation.contains("trash") ? trash_restore_writes(operation) : inverse_image_writes(operation);
    writes.push_back({{"kind", "operation"},
                      {"id", operation["_id"]},
                      {"expect", {{"state", "done"}}},
                      {"doc", undone(operation, now)}});
    auto answer = mutate("operations:apply", Json{{"writes", writes}});
    if (!answer.ok()) return ::testing::AssertionFailure() << "undo of " << step << ": " << answer.error().message;
    if (*answer != Json{{"status", "applied"}})
      return ::testing::AssertionFailure() << "undo of " << step << " answered " << answer->dump() << " for "
                                           << writes.dump();
  }
  return ::testing::AssertionFailure() << "step " << step << " never ran out of operations";
}

}  // namespace store::testing
