// Event drafts, events documents and their rows.
#include "store/localdb/events.h"

#include <fmt/format.h>

#include <atomic>

#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/localdb/json/members.h"
#include "base/json/sorted_writer.h"
#include "store/localdb/text/calendar.h"

namespace store::localdb {
namespace {

// The last event time handed out in this process: event times increase strictly
// across all research databases of a run.
std::atomic<int64_t> last_event_time{INT64_MIN};

// Returns now if it lies past the last time, else the last time plus one: after 1000, a now of
// 1000 or of 990 both give 1001. At INT64_MAX the time stays put, as adding one would overflow.
int64_t next_event_time(int64_t now) {
  int64_t last = last_event_time.load();
  while (true) {
    int64_t time = now > last ? now : (last < INT64_MAX ? last + 1 : last);
    // A failed exchange loads the current value into last, so the next round computes from what
    // another thread stored. The weak form may also fail without cause, which the loop absorbs.
    if (last_event_time.compare_exchange_weak(last, time)) return time;
  }
}

// The fixed parts of the event for one mutation, and where its resource id comes from.
struct DraftRow {
  std::string_view mutation;
  std::string_view action;
  std::string_view category;
  std::string_view resource_type;
  // Result takes the id the mutation returned, as inserts have none in their arguments. Page,
  // Chart, Attribute and Product read the argument of that name, and Empty leaves the id blank.
  enum class Id { Result, Page, Chart, Attribute, Product, Empty } id;
};

// A mutation without a row here produces no event, except records:insert, which has its own
// function. A new row also needs a case in description_of, or it gets that function's last text.
constexpr DraftRow kRows[] = {
    {"pages:insert", "create_page", "database", "page", DraftRow::Id::Result},
    {"pages:rename", "rename_page", "database", "page", DraftRow::Id::Page},
    {"pages:update", "update_page", "database", "page", DraftRow::Id::Page},
    {"pages:remove", "delete_page", "database", "page", DraftRow::Id::Page},
    {"charts:insert", "create_chart", "database", "chart", DraftRow::Id::Result},
    {"charts:update", "update_chart", "database", "chart", DraftRow::Id::Chart},
    {"charts:remove", "delete_chart", "database", "chart", DraftRow::Id::Chart},
    {"databases:rename", "rename_database", "database", "database", DraftRow::Id::Empty},
    {"attributes:insert", "add_field", "database", "attribute", DraftRow::Id::Result},
    {"attributes:update", "update_field", "database", "attribute", DraftRow::Id::Attribute},
    {"attributes:remove", "delete_field", "database", "attribute", DraftRow::Id::Attribute},
    {"products:insert", "create_product", "data", "product", DraftRow::Id::Result},
    {"products:rename", "rename_product", "data", "product", DraftRow::Id::Product},
    {"products:update", "update_product", "data", "product", DraftRow::Id::Product},
    {"products:remove", "delete_product", "data", "product", DraftRow::Id::Product},
};

// The name is passed in already read and is empty when the argument is missing; texts that need
// another fallback read the argument again through arg.
std::string description_of(std::string_view mutation, const Json& args, const std::string& name) {
  auto arg = [&](const char* key, std::string_view fallback = "") { return json::string_member_or(args, key, fallback); };
  if (mutation == "pages:insert") return fmt::format("Page {} created", name);
  if (mutation == "pages:rename") return fmt::format("Page renamed to {}", name);
  if (mutation == "pages:update") return "Page settings updated";
  if (mutation == "pages:remove") return "Page deleted";
  if (mutation == "charts:insert") return "Chart created in dashboard";
  if (mutation == "charts:update") return "Chart updated";
  if (mutation == "charts:remove") return "Chart removed from dashboard";
  if (mutation == "databases:rename") return fmt::format("Database renamed to {}", name);
  // The plural is the object argument plus an s: "paper" gives "added to papers", and a missing
  // object gives "patents".
  if (mutation == "attributes:insert") return fmt::format("Field {} added to {}s", name, arg("object", "patent"));
  if (mutation == "attributes:update") return fmt::format("Field {} updated", arg("name", "field"));
  if (mutation == "attributes:remove") return "Field deleted";
  if (mutation == "products:insert") return fmt::format("Product {} created", arg("name", "Untitled"));
  if (mutation == "products:rename") return fmt::format("Product renamed to {}", name);
  if (mutation == "products:update") return "Product values updated";
  // Reached by products:remove, the one mutation in kRows without a test above.
  return "1 product(s) deleted";
}

// The count comes from the imported argument if that is an object, otherwise from the length of
// the result's inserted array. An imported object without a usable count gives no event; it does
// not fall back to the result.
std::optional<EventDraft> records_insert_draft(const Json& args, const Json& result) {
  std::string kind = json::string_member_or(args, "object", "");
  if (kind != "patent" && kind != "paper" && kind != "standard") return std::nullopt;
  int64_t count = 0;
  Json metadata;
  auto imported = args.is_object() ? args.find("imported") : args.end();
  if (args.is_object() && imported != args.end() && imported->is_object()) {
    auto c = imported->find("count");
    if (c == imported->end() || !c->is_number_integer()) return std::nullopt;
    // An unsigned count above INT64_MAX would not survive the conversion below, so it gives no
    // event.
    if (c->is_number_unsigned() && c->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    count = c->get<int64_t>();
    if (count == 0) return std::nullopt;
    // The whole imported object becomes the metadata, not just its count.
    metadata = *imported;
  } else if (result.is_object() && result.contains("inserted") && result["inserted"].is_array()) {
    // Three inserted patents give the action import_patents, the text "3 patent(s) imported into
    // database" and a metadata count of 3.
    count = static_cast<int64_t>(result["inserted"].size());
    if (count == 0) return std::nullopt;
    metadata = metadata_or_count(std::nullopt, count);
  } else {
    return std::nullopt;
  }
  return new_event_draft(fmt::format("import_{}s", kind), "data",
                         fmt::format("{} {}(s) imported into database", count, kind), "database", "",
                         std::move(metadata));
}

}  // namespace

// Copies the views into strings, so the draft may outlive the texts it was made from.
EventDraft new_event_draft(std::string_view action, std::string_view category, std::string_view description,
                           std::string_view resource_type, std::string_view resource_id, Json metadata) {
  return EventDraft{std::string(action),        std::string(category),    std::string(description),
                    std::string(resource_type), std::string(resource_id), std::move(metadata)};
}

void push_event_draft(std::vector<EventDraft>& drafts, EventDraft draft) { drafts.push_back(std::move(draft)); }

Json metadata_or_count(std::optional<Json> value, int64_t count) {
  // A present value is returned as it is, even a JSON null.
  if (value) return std::move(*value);
  // A single pair led by a string makes nlohmann build an object, so a count of 3 gives {"count":
  // 3} rather than an array.
  return Json{{"count", count}};
}

std::optional<EventDraft> mutation_event_draft(std::string_view mutation, const Json& args, const Json& result) {
  if (mutation == "records:insert") return records_insert_draft(args, result);
  // A result that is not a string leaves the id empty, and the event is still drafted.
  std::string result_id = result.is_string() ? result.get<std::string>() : std::string();
  std::string name = json::string_member_or(args, "name", "");
  for (const auto& row : kRows) {
    if (row.mutation != mutation) continue;
    std::string id;
    switch (row.id) {
      case DraftRow::Id::Result: id = result_id; break;
      case DraftRow::Id::Page: id = json::string_member_or(args, "page", ""); break;
      case DraftRow::Id::Chart: id = json::string_member_or(args, "chart", ""); break;
      case DraftRow::Id::Attribute: id = json::string_member_or(args, "attribute", ""); break;
      case DraftRow::Id::Product: id = json::string_member_or(args, "product", ""); break;
      case DraftRow::Id::Empty: break;
    }
    return new_event_draft(row.action, row.category, description_of(mutation, args, name), row.resource_type, id,
                           Json::object());
  }
  return std::nullopt;
}

Json event_document(std::string_view database_id, std::string_view org, int64_t now, EventDraft draft) {
  // May lie ahead of now when events come quickly or the clock steps back; created_at is made from
  // this time, so formatted times follow the order of creation.
  int64_t time = next_event_time(now);
  auto date = datetime_from_epoch_ms(time);
  auto metadata = base::json::to_sorted_string(draft.metadata);
  Json doc = Json::object();
  doc["id"] = new_id();
  doc["created_at"] = date ? format_iso_datetime_ms(*date) : std::string();
  doc["action"] = std::move(draft.action);
  doc["category"] = std::move(draft.category);
  // Actor, address and request members are written as empty strings, so event documents share one
  // set of members.
  doc["actor_id"] = "";
  doc["actor_email"] = "";
  doc["org"] = org;
  doc["scope_type"] = "database";
  doc["scope_id"] = database_id;
  doc["resource_type"] = std::move(draft.resource_type);
  doc["resource_id"] = std::move(draft.resource_id);
  doc["description"] = std::move(draft.description);
  // The metadata is stored as JSON text inside the document, so readers must parse it a second
  // time. If it cannot be serialised, "{}" takes its place and the event is still written.
  doc["metadata"] = metadata ? std::move(metadata).value() : std::string("{}");
  doc["ip_address"] = "";
  doc["user_agent"] = "";
  doc["request_id"] = "";
  return doc;
}

Result<void> insert_event(ResearchDbConnection& db, const Json& event) {
  // The id and created_at columns are copied from the document so that both agree; a missing
  // member becomes empty text.
  std::string id = json::string_member_or(event, "id", "");
  std::string created_at = json::string_member_or(event, "created_at", "");
  TRY_ASSIGN(std::string text, doc_text(event));
  // OR REPLACE makes an event that collides with a unique key take the place of the old row
  // instead of failing.
  TRY_VOID(db.execute_cached("INSERT OR REPLACE INTO events (id, created_at, doc) VALUES (?1, ?2, ?3)",
                             {id, created_at, text}));
  return base::Ok();
}

Result<void> write_creation_event(ResearchDbConnection& db, std::string_view database_id, std::string_view org,
                                  int64_t now) {
  // The database is both the scope and the resource of this event, so its id appears in scope_id
  // and resource_id.
  EventDraft draft = new_event_draft("create_database", "database", "Research database created", "database",
                                     database_id, Json::object());
  return insert_event(db, event_document(database_id, org, now, std::move(draft)));
}

}  // namespace store::localdb
