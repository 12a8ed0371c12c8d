/*
 * Shows the main window by three routes: the interface's ready report, a fallback, and a hand-over
 * from another start. They share MainWindowFlags, whose maximize request is used up by the route
 * that takes it first, so a later showing does not maximize again.
 */
#include "shell/commands/main_window_flags.h"

#include "framework/core/app_handle.h"
#include "shell/commands/deep_link_delivery.h"

namespace shell {

std::shared_ptr<framework::Window> main_window(framework::AppHandle& app) {
  auto windows = app.state_ptr<framework::Windows>();
  return windows ? windows->get(kMainWindow) : nullptr;
}

base::Result<void, std::string> show_main_window(framework::AppHandle& app) {
  auto& flags = app.state<MainWindowFlags>();
  flags.set_ready();
  // Also after a reload of the interface: it listens again, and links held meanwhile go out.
  if (auto links = app.state_ptr<DeepLinkDelivery>()) links->page_ready(app);
  auto window = main_window(app);
  // Having no window counts as success; the ready flag is set by now.
  if (!window) return base::Ok();
  TRY_VOID(window->show());
  if (flags.take_start_maximized()) TRY_VOID(window->maximize());
  TRY_VOID(window->set_focus());
  return base::Ok();
}

void reveal_if_not_ready(framework::AppHandle& app) {
  auto& flags = app.state<MainWindowFlags>();
  if (flags.ready()) return;
  auto window = main_window(app);
  if (!window) return;
  auto visible = window->is_visible();
  // A failed visibility query is treated like a visible window: nothing is shown and the maximize
  // request stays for a later route.
  if (!visible.ok() || *visible) return;
  (void)window->show();
  if (flags.take_start_maximized()) (void)window->maximize();
}

void bring_main_window_forward(framework::AppHandle& app) {
  auto window = main_window(app);
  if (!window) return;
  (void)window->unminimize();
  (void)window->show();
  if (app.state<MainWindowFlags>().take_start_maximized()) (void)window->maximize();
  (void)window->set_focus();
}

}  // namespace shell
