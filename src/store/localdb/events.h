// Activity events: drafts made by mutations, turned into events documents with a
// process-wide strictly increasing time, and written to table `events`.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/localdb/types.h"

namespace store::localdb {

struct EventDraft {
  std::string action;
  std::string category;
  std::string description;
  std::string resource_type;
  std::string resource_id;
  Json metadata = Json::object();
};

EventDraft new_event_draft(std::string_view action, std::string_view category, std::string_view description,
                           std::string_view resource_type, std::string_view resource_id, Json metadata);
void push_event_draft(std::vector<EventDraft>& drafts, EventDraft draft);

// The value when present, else {"count": count}.
Json metadata_or_count(std::optional<Json> value, int64_t count);

// The draft of the mutations that log an event of their own; none for the others.
std::optional<EventDraft> mutation_event_draft(std::string_view mutation, const Json& args, const Json& result);

// The events document (members in the order of the events log). Its time is `now`
// raised to one more than the last event time of this process.
Json event_document(std::string_view database_id, std::string_view org, int64_t now, EventDraft draft);

// INSERT OR REPLACE by the document's id, with its created_at.
Result<void> insert_event(ResearchDbConnection& db, const Json& event);

// The creation event of a new research database, written at `now`.
Result<void> write_creation_event(ResearchDbConnection& db, std::string_view database_id, std::string_view org,
                                  int64_t now);

}  // namespace store::localdb
