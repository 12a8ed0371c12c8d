/*
 * Fills in the main window's options from the Desktop's config, assets and folders, then creates
 * the webview from them. Most of the work is in the callbacks, which send page commands to the
 * facility router or the dispatcher, window events to the state store, and links the page may not
 * follow to the desktop opener. They hold a reference to the Desktop or a bare pointer to its app,
 * so the Desktop must outlive the window. Its command executor must exist before the call, as it
 * is dereferenced on creation.
 */
#include <cstdlib>

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "framework/core/permissions.h"
#include "shell/startup/desktop.h"
#include "shell/facilities/opener_facility.h"
#include "shell/startup/navigation_policy.h"
#include "shell/commands/deep_link_delivery.h"
#include "shell/commands/main_window_flags.h"
#include "shell/config/content_security_policy.h"

namespace shell {

namespace {

constexpr const char* kIconFailed = "failed to load the default window icon from the application icon resource: {}";

// A link the page may not navigate to opens outside, within the opener's scope.
void open_external(std::string_view url) {
  // Without an opener scope, or with a URL outside it, nothing is opened and the refusal is only
  // logged.
  const framework::Scope* scope = framework::find_facility_scope("opener");
  if (scope && framework::scope_allows(*scope, url)) {
    auto opened = facilities::desktop_opener().open_uri(std::string(url));
    if (!opened.ok()) log().warn("opening {} failed: {}", url, opened.error());
    return;
  }
  log().info("navigation refused: {}", url);
}

}  // namespace

std::shared_ptr<framework::gtk::WebviewWindow> build_main_window(Desktop& d,
                                                                 std::shared_ptr<window_state::WindowStateStore> store) {
  framework::gtk::WebviewWindowOptions o;
  o.label = kMainWindow;
  o.title = product_name_or_default(*d.config);
  o.assets = d.assets;
  o.content_security_policy = content_security_policy(*d.config, d.assets->script_hashes);
  const char* console = std::getenv("VANTRELO_WEBVIEW_CONSOLE");
  // Only the exact value "1" turns this on; unset or anything else leaves it off.
  o.console_to_stdout = console && std::string(console) == "1";
  o.data_dir = d.dirs.local;
  o.icon_image = d.icon_svg;
  // The window goes on without an icon; the log says why.
  if (d.icon_svg.empty()) log().error(kIconFailed, "the program carries no icon image");
  o.on_icon_failed = [](std::string_view why) { log().error(kIconFailed, why); };
  auto origins = allowed_navigation_origins(o.app_scheme + "://localhost");
  o.navigation_allowed = [origins](std::string_view url) { return navigation_allowed(url, origins); };
  // A policy without frame-src gives an empty source list, and frame_allowed then admits only
  // about:blank and about:srcdoc.
  auto frames = d.config->csp.count("frame-src") ? d.config->csp.at("frame-src") : std::string();
  o.frame_allowed = [frames, app = o.app_scheme + "://localhost"](std::string_view url) {
    return frame_allowed(url, frames, app);
  };
  o.open_external = open_external;
  // Facility commands never reach the application's dispatcher.
  o.invoke = [&d](framework::InvokeMessage m, framework::InvokeResolver r) {
    if (framework::is_facility_command(m.command)) return d.facilities->invoke(std::move(m), std::move(r));
    d.dispatcher->invoke(std::move(m), std::move(r));
  };
  framework::AppHandle* app = d.app.get();
  o.on_window_event = [app, store](framework::Window& w, framework::WindowEvent e) {
    // The store handles Destroyed, and so saves, before the loop is told to quit. shut_down
    // destroys the window too, after gtk_main has returned; the level check below keeps
    // gtk_main_quit from being called with no loop running.
    store->on_window_event(w, e, app->runtime());
    // The window is opaque on Linux: there is no backdrop effect to apply again when
    // the theme changes.
    if (e == framework::WindowEvent::Destroyed && w.label() == kMainWindow && gtk_main_level() > 0) gtk_main_quit();
  };
  o.on_shown = [] { log().info("main window shown"); };
  // Deep links wait until the reloaded interface reports ready (show_main_window).
  o.on_web_process_terminated = [app](std::string_view reason, bool reloading) {
    // The page is marked lost whether or not a reload follows.
    app->state<DeepLinkDelivery>().page_lost();
    if (reloading) {
      log().warn("the interface's web process {}: reloading the interface", reason);
    } else {
      log().error("the interface's web process {} again: the window shows that the interface stopped until the user "
                  "reloads it",
                  reason);
    }
  };
  o.on_reload_requested = [] { log().info("reloading the stopped interface on request"); };
  return framework::gtk::WebviewWindow::create(std::move(o), *d.commands);
}

}  // namespace shell
