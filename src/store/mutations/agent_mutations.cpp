// The agents family: conversations of the AI agents (one agents document each) and
// their numbered messages. insert, append and updateOrder.
#include "store/localdb/doc_updates.h"
#include "store/localdb/documents.h"
#include "store/common/new_id.h"
#include "store/mutations/mutation_args.h"
#include "store/mutations/mutation_families.h"

namespace store::localdb {

// Writes AI agent conversations and their messages on behalf of three mutations. Insert builds a
// new agent document and its row, append numbers messages after the highest number stored and then
// updates the agent's document, and updateOrder passes an order on to the store. Each stops at its
// first failure and sets ctx.describe once its writes have succeeded; insert also leaves the new
// id in ctx.result.
Result<void> agents_insert(MutationContext& ctx, const Json& args) {
  std::string id = new_id();
  // Members the caller leaves out are stored as null, so a new document has the same keys whatever
  // was passed.
  auto member = [&](const char* key) { return opt_arg(args, key).value_or(Json(nullptr)); };
  Json doc = Json::object();
  doc["_id"] = id;
  doc["_creationTime"] = ctx.now;
  doc["org"] = ctx.org;
  doc["context"] = Json{{"database", ctx.database_id}};
  doc["skills"] = member("skills");
  doc["parent"] = member("parent");
  doc["title"] = member("title");
  doc["seed"] = member("seed");
  doc["lastMessageAt"] = ctx.now;
  doc["status"] = "completed";
  doc["updated_at"] = ctx.now;
  TRY_ASSIGN(std::string text, doc_text(doc));
  // The id, parent and time sit both in columns and in the document; a change to one must be made
  // to the other.
  TRY_VOID(ctx.db.execute_cached("INSERT INTO agents (id, parent, lastMessageAt, doc) VALUES (?1, ?2, ?3, ?4)",
                                 {id, opt_string_arg(args, "parent"), ctx.now, text}));
  ctx.result = id;
  ctx.describe = true;
  return base::Ok();
}

Result<void> agents_append(MutationContext& ctx, const Json& args) {
  TRY_ASSIGN(std::string agent, str_arg(args, "agent"));
  AgentUpdate update;
  update.title = opt_string_arg(args, "title");
  update.error = opt_string_arg(args, "error");
  update.last_message_at = ctx.now;
  // The highest number is read once and then counted on in memory for the whole batch.
  TRY_ASSIGN(int64_t seq, query_max_message_seq(ctx.db, agent));
  for (const auto& message : array_arg(args, "messages")) {
    // A message without an id gets a fresh one, so sending it again stores it a second time
    // instead of being ignored.
    std::string message_id = opt_string_arg(message, "id").value_or(new_id());
    // With 7 as the highest number and messages A, B and C of which B is already held, A gets 8, B
    // tries 9 and is ignored, and C gets 9.
    ++seq;
    TRY_ASSIGN(std::string text, doc_text(message));
    TRY_ASSIGN(int64_t stored,
               ctx.db.execute_cached("INSERT OR IGNORE INTO messages (agent, seq, messageId, doc) VALUES (?1, ?2, ?3, ?4)",
                                     {agent, seq, message_id, text}));
    // A message the conversation already holds leaves its number to the next one.
    if (stored == 0) --seq;
  }
  // This also runs for an empty batch, so a title or an error can be set without adding a message.
  TRY_VOID(update_agent_doc(ctx.db, agent, update));
  ctx.describe = true;
  return base::Ok();
}

Result<void> agents_update_order(MutationContext& ctx, const Json& args) {
  // A null order is treated like a missing one and reaches the store as no value.
  std::optional<Json> order = opt_non_null_arg(args, "order");
  TRY_ASSIGN(std::string agent, str_arg(args, "agent"));
  TRY_VOID(set_agent_order(ctx.db, agent, order));
  ctx.describe = true;
  return base::Ok();
}

}  // namespace store::localdb
