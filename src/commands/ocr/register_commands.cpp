// Both commands read their arguments on the caller's side and recognise on the
// blocking pool; a recognition that throws answers the pool's failure text.
#include "commands/ocr/register_commands.h"

#include "commands/ocr/engine_pool.h"
#include "commands/ocr/recognize_image.h"
#include "ipc/errors/ipc_error.h"

namespace commands::ocr {
namespace {

// Spends the resolver: the move hands it over to its answer, so callers return at once and never
// touch it again.
void reject(framework::InvokeResolver& resolver, const ipc::IpcError& error) { std::move(resolver).reject(error.dump()); }

// Unwraps two layers: the outer result says whether the pool task finished, the inner one whether
// the work itself succeeded. Both failures go out as plain text, unlike argument errors, which go
// out as a dumped IpcError. The overload of to_json is picked by Value, so an image result and a
// probe result share this path.
template <typename Value>
void answer(framework::InvokeResolver& resolver, base::Result<base::Result<Value, std::string>, framework::JoinError> joined) {
  if (!joined.ok()) return std::move(resolver).reject_text(joined.error().message);
  if (!joined->ok()) return std::move(resolver).reject_text(joined->error());
  std::move(resolver).resolve_json(to_json(joined->value()));
}

void local_ocr_image_body(ipc::Call& call, framework::InvokeResolver resolver) {
  auto image = call.string_arg("imageBase64");
  if (!image.ok()) return reject(resolver, image.error());
  auto languages = call.string_list_arg("languages");
  if (!languages.ok()) return reject(resolver, languages.error());
  // Read for their types only: recognition takes the size from the image itself.
  for (const char* key : {"width", "height"}) {
    auto number = call.number_arg(key);
    if (!number.ok()) return reject(resolver, number.error());
  }
  // The task owns its copies of the image text and languages, because it may run after this body
  // has returned. The completion lambda is mutable since answering moves the resolver out of it.
  call.app().runtime().spawn_blocking(
      [image = std::move(*image), languages = std::move(*languages)] {
        return recognize_base64_image(image, languages, shared_engine_pool());
      },
      [resolver = std::move(resolver)](auto joined) mutable { answer(resolver, std::move(joined)); });
}

void local_ocr_probe_body(ipc::Call& call, framework::InvokeResolver resolver) {
  // probe_engine returns a plain value, so it is wrapped in a successful Result to give answer the
  // two layers it expects.
  call.app().runtime().spawn_blocking(
      [] { return base::Result<OcrProbeResult, std::string>(probe_engine(shared_engine_pool())); },
      [resolver = std::move(resolver)](auto joined) mutable { answer(resolver, std::move(joined)); });
}

}  // namespace

void register_commands(ipc::CommandTable& table) {
  table.add_deferred("local_ocr_image", ipc::ExecMode::Async, local_ocr_image_body);
  table.add_deferred("local_ocr_probe", ipc::ExecMode::Async, local_ocr_probe_body);
}

}  // namespace commands::ocr
