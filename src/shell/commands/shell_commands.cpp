/*
 * Binds the shell's commands to their handlers and registers the state they read. Three commands
 * return their result directly; sample_screen gets a resolver instead and can answer later, once
 * the window's geometry has been gathered and the pixels read on a blocking task.
 */
#include "shell/commands/shell_commands.h"

#include <array>
#include <vector>

#include "commands/command_error.h"
#include "framework/core/webview.h"
#include "ipc/json_reasons.h"
#include "platform/screen/screen_sampler.h"
#include "shell/commands/current_deep_link.h"
#include "shell/commands/deep_link_delivery.h"
#include "shell/commands/main_window_flags.h"
#include "shell/config/app_config.h"
#include "shell/config/desktop_config.h"

namespace shell {

namespace {

using Json = nlohmann::ordered_json;
constexpr std::size_t kRectLength = 4;

ipc::CommandResult get_config(ipc::Call& call) {
  auto config = desktop_config(call.app().state<AppConfig>());
  if (!config.ok()) return base::Err(ipc::invoke_error_from_string(config.error()));
  return ipc::CommandOutput(std::move(config).value());
}

ipc::CommandResult show_main_window_entry(ipc::Call& call) {
  auto shown = show_main_window(call.app());
  if (!shown.ok()) {
    return base::Err(commands::to_ipc_error(commands::CommandError::framework(shown.error())));
  }
  return ipc::CommandOutput();
}

// The backdrop effect in use: none, the window is opaque on Linux.
ipc::CommandResult vibrancy(ipc::Call&) { return ipc::CommandOutput(Json(nullptr)); }

// `rects`: a list of [x, y, width, height] number arrays.
ipc::ArgResult<std::vector<platform::screen::LogicalRect>> rects_arg(ipc::Call& call) {
  // One bad element rejects the whole list. For example [[0,0,10,20]] gives one rectangle,
  // [[0,0,10]] fails with "invalid length 3, expected an array of length 4", and an empty list
  // passes as no rectangles.
  auto item = call.item("rects");
  TRY_ASSIGN(const Json* value, ipc::raw_arg_from_command(item));
  if (!value) return base::Err(ipc::missing_key_error(item));
  if (!value->is_array()) return base::Err(ipc::arg_error(item, ipc::invalid_type_reason(*value, "a sequence")));
  std::vector<platform::screen::LogicalRect> rects;
  for (const auto& element : *value) {
    if (!element.is_array()) {
      return base::Err(ipc::arg_error(item, ipc::invalid_type_reason(element, "an array of length 4")));
    }
    // Indexing a const JSON array is unchecked, so the length must be settled before the loop
    // reads the elements.
    if (element.size() != kRectLength) {
      return base::Err(ipc::arg_error(
          item, "invalid length " + std::to_string(element.size()) + ", expected an array of length 4"));
    }
    platform::screen::LogicalRect r{};
    for (std::size_t i = 0; i < kRectLength; ++i) {
      // Integers pass too and are converted, so 10 and 10.0 give the same value.
      if (!element[i].is_number()) return base::Err(ipc::arg_error(item, ipc::invalid_type_reason(element[i], "f64")));
      r[i] = element[i].get<double>();
    }
    rects.push_back(r);
  }
  return rects;
}

Json colour_json(const std::optional<platform::screen::MeanColour>& mean) {
  if (!mean) return nullptr;
  return Json::array({(*mean)[0], (*mean)[1], (*mean)[2]});
}

// Every way out moves the resolver, so a call is answered once: the early returns reject or
// resolve here, and the last path hands the resolver to the blocking task.
void sample_screen(ipc::Call& call, framework::InvokeResolver resolver) {
  auto& app = call.app();
  std::shared_ptr<framework::Window> window;
  // Without a window registry or a calling webview no lookup is made, and window stays null for
  // the rejection below.
  if (auto windows = app.state_ptr<framework::Windows>(); windows && call.message().webview) {
    window = windows->get(call.message().webview->window_label());
  }
  if (!window) return std::move(resolver).reject_text(kNotAWindowWebview);
  auto rects = rects_arg(call);
  if (!rects.ok()) return std::move(resolver).reject(rects.error().dump());

  auto handle = window->native_handle();
  if (!handle.ok()) return std::move(resolver).reject_text(handle.error());
  if (handle->kind == framework::NativeWindowHandle::Kind::Wayland) {
    // No screen capture on Wayland: nothing can be sampled.
    return std::move(resolver).resolve_json(nullptr);
  }
  if (handle->kind != framework::NativeWindowHandle::Kind::X11) {
    return std::move(resolver).reject_text("the window handle is not an X11 window");
  }
  // Position and scale are read before the hand-over, so the task works on plain values and does
  // not touch the window object.
  auto position = window->inner_position();
  if (!position.ok()) return std::move(resolver).reject_text(position.error());
  auto scale = window->scale_factor();
  if (!scale.ok()) return std::move(resolver).reject_text(scale.error());

  // The captures are copies or moved values, so nothing refers to this frame after it returns;
  // mutable is needed to move the captured resolver out.
  app.runtime().spawn_blocking([xid = handle->xid, pos = *position, scale = *scale, rects = std::move(*rects),
                                resolver = std::move(resolver)]() mutable {
    auto mean = platform::screen::sample_x11(xid, pos.x, pos.y, scale, rects);
    std::move(resolver).resolve_json(colour_json(mean));
  });
}

}  // namespace

void register_commands(ipc::CommandTable& table) {
  table.add("get_config", ipc::ExecMode::Sync, get_config);
  table.add("show_main_window", ipc::ExecMode::Sync, show_main_window_entry);
  table.add("vibrancy", ipc::ExecMode::Sync, vibrancy);
  // Deferred because the answer may come from the blocking task after the handler has returned.
  table.add_deferred("sample_screen", ipc::ExecMode::Async, sample_screen);
}

void register_states(framework::AppHandle& app) {
  register_config_state(app);
  // A state registered earlier is kept, so calling this again does not replace live flags, the
  // current link or held links.
  if (!app.state_ptr<MainWindowFlags>()) app.manage(std::make_shared<MainWindowFlags>());
  if (!app.state_ptr<CurrentDeepLink>()) app.manage(std::make_shared<CurrentDeepLink>());
  if (!app.state_ptr<DeepLinkDelivery>()) app.manage(std::make_shared<DeepLinkDelivery>());
}

}  // namespace shell
