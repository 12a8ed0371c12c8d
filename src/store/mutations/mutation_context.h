// What one named mutation works with: its options, and the context the dispatcher
// hands to the mutation bodies (connections, ids, the mutation's time and trash stamp,
// the step after forking, and what the body leaves for the dispatcher to finish).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/localdb/cell_update.h"
#include "store/localdb/events.h"
#include "store/localdb/trash_withdraw.h"
#include "store/localdb/types.h"

namespace store::localdb {

struct MutationOptions {
  std::optional<std::string> step;   // absent: the change is not undoable
  std::optional<std::string> agent;  // copied into the operations the change produces
  bool silent = false;               // no event-log entry
};

// A change of the registry's row of the database, made only once the research
// database has committed (a rolled-back change must never show in the listing).
struct RegistryTouch {
  std::optional<std::string> name;  // none: updated_at alone
};

struct MutationContext {
  MutationContext(ResearchDbConnection& research, sqlite::Connection& registry_db, std::string id)
      : db(research), registry(registry_db), database_id(std::move(id)) {}

  ResearchDbConnection& db;
  sqlite::Connection& registry;
  std::string database_id;
  std::string org;
  int64_t now = 0;
  int64_t stamp = 0;
  std::optional<std::string> step;
  std::optional<std::string> agent;
  bool journaling = false;

  // Left by the body.
  bool describe = false;
  Json result = nullptr;
  std::vector<EventDraft> pending_events;
  TrashedNotes dropped_notes;
  std::vector<RegistryTouch> registry_touches;
  // Trash operations the body rewrote or deleted; kept in the undo operation.
  std::vector<TrashRewrite> trash_rewrites;
  // The body wrote nothing that could change the record counts (a conflict answer).
  bool counts_unchanged = false;
  // Commit what the body did (nothing, so far) and answer at once, without the
  // closing work: no operation, no events, no registry upkeep.
  bool ends_early = false;
};

}  // namespace store::localdb
