// Both commands read their arguments on the caller's side, read the store
// (pages only) before the blocking task starts, and convert on the blocking
// pool. Every error reaches the interface as a store Io error.
#include "commands/pdf_markdown/register_commands.h"

#include "commands/pdf_markdown/markdown_tasks.h"
#include "framework/core/app_handle.h"
#include "ipc/arg_readers.h"
#include "store/commands/media_commands.h"
#include "store/commands/store_ipc_error.h"
#include "store/state/store_state.h"

namespace commands::pdf_markdown {
namespace {

void reject(framework::InvokeResolver& resolver, const ipc::IpcError& error) { std::move(resolver).reject(error.dump()); }

// Wraps a plain message as a store Io error, so failures from the pool and the converter have the
// same JSON form as errors from the store.
void reject_io(framework::InvokeResolver& resolver, std::string message) {
  reject(resolver, store::commands::to_ipc_error(store::StoreError::io(std::move(message))));
}

// The outer result fails when the task did not finish, the inner one when the conversion reported
// an error; both end as Io errors. The caller passes the function that turns the value into JSON,
// since one command yields a list of pages and the other a string.
template <typename Value, typename ToJson>
void answer(framework::InvokeResolver& resolver, base::Result<base::Result<Value, std::string>, framework::JoinError> joined,
            ToJson to_json) {
  if (!joined.ok()) return reject_io(resolver, joined.error().message);
  if (!joined->ok()) return reject_io(resolver, joined->error());
  std::move(resolver).resolve_json(to_json(joined->value()));
}

// Arguments are checked in the order db, key, pages, and the first bad one is the answer. The
// store is not touched until all three have been read.
void local_pdf_pages_markdown_body(ipc::Call& call, framework::InvokeResolver resolver) {
  auto db = call.string_arg("db");
  if (!db.ok()) return reject(resolver, db.error());
  auto key = call.string_arg("key");
  if (!key.ok()) return reject(resolver, key.error());
  auto pages = call.optional_u32_list_arg("pages");
  if (!pages.ok()) return reject(resolver, pages.error());
  // Reading here lets the task own the bytes and hold no reference to the store state or the call.
  // A store error is converted as it stands, without passing through reject_io.
  auto bytes = store::commands::local_media_get_bytes(call.state<store::state::StoreState>(), *db, *key);
  if (!bytes.ok()) return reject(resolver, store::commands::to_ipc_error(bytes.error()));
  call.app().runtime().spawn_blocking(
      [bytes = std::move(*bytes), pages = std::move(*pages)]() mutable {
        // The view points into the bytes the closure owns, so it stays valid for the whole
        // conversion.
        return pages_markdown_task(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), pages);
      },
      [resolver = std::move(resolver)](auto joined) mutable { answer(resolver, std::move(joined), pages_to_json); });
}

void local_markdown_from_spans_body(ipc::Call& call, framework::InvokeResolver resolver) {
  auto height = call.number_arg("pageHeight");
  if (!height.ok()) return reject(resolver, height.error());
  auto spans_json = call.json_arg("spans");
  if (!spans_json.ok()) return reject(resolver, spans_json.error());
  // Spans are parsed before the task is started, so malformed ones are refused as an error of the
  // "spans" argument and use no pool thread.
  auto spans = read_spans(*spans_json);
  if (!spans.ok()) return reject(resolver, ipc::arg_error(call.item("spans"), spans.error()));
  call.app().runtime().spawn_blocking(
      [spans = std::move(*spans), height = *height] { return spans_markdown_task(spans, height); },
      [resolver = std::move(resolver)](auto joined) mutable {
        // The Markdown is answered as a bare JSON string, not as an object with fields.
        answer(resolver, std::move(joined), [](const std::string& text) { return nlohmann::ordered_json(text); });
      });
}

}  // namespace

void register_commands(ipc::CommandTable& table) {
  // A deferred body is given the resolver and may return before it is answered; here the
  // completion lambda answers once the task is done.
  table.add_deferred("local_pdf_pages_markdown", ipc::ExecMode::Async, local_pdf_pages_markdown_body);
  table.add_deferred("local_markdown_from_spans", ipc::ExecMode::Async, local_markdown_from_spans_body);
}

}  // namespace commands::pdf_markdown
