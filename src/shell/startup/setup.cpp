/*
 * Completes the start from inside the running GTK loop: it deals with a staged update, clears what
 * earlier browser runs left, registers the remaining states, and builds the main window with its
 * saved geometry. Later starts reach the program through the listener installed near the end,
 * whose hand-overs are posted back to the main thread. The order matters, because the later steps
 * look up states and the window that the earlier ones put in place.
 */
#include <chrono>
#include <system_error>

#include <gtk/gtk.h>

#include "composition/composition.h"
#include "composition/updater_config_from.h"
#include "commands/browser/browser_sessions.h"
#include "commands/browser/register_commands.h"
#include "commands/browser/stray_browsers.h"
#include "platform/files/part_files.h"
#include "commands/files/save_commands.h"
#include "commands/updater/exit_steps.h"
#include "commands/updater/staged_update.h"
#include "framework/gtk/main_thread.h"
#include "shell/startup/deep_link.h"
#include "shell/startup/desktop.h"
#include "shell/commands/deep_link_delivery.h"
#include "shell/commands/main_window_flags.h"

namespace shell {

namespace {

constexpr std::chrono::seconds kRevealFallback{3};

// Runs on the main thread. A hand-over without a link, or with a refused one, still brings the
// window forward.
void handle_hand_over(Desktop& d, const platform::HandOver& h) {
  log().info("single instance: arguments handed over ({} args)", h.args.size());
  if (auto link = deep_link_from_args(h.args, d.deep_link_schemes)) {
    switch (d.app->state<DeepLinkDelivery>().deliver(*d.app, *link)) {
      case DeepLinkDelivery::Outcome::Emitted: break;
      case DeepLinkDelivery::Outcome::Held:
        // Never the link itself: a sign-in link carries its code.
        log().info("deep link held until the interface is back ({} waiting)", d.app->state<DeepLinkDelivery>().held());
        break;
      case DeepLinkDelivery::Outcome::Refused:
        log().warn("deep link refused: {} links already wait for the interface", DeepLinkDelivery::kMaxHeldLinks);
        break;
    }
  }
  bring_main_window_forward(*d.app);
}

void create_data_folders(const platform::paths::AppDirs& dirs) {
  std::error_code ec;
  // The browser profiles folder is not among them: it is emptied at every start and
  // comes back with the first browser launch.
  for (const char* sub : {"columnar", "store", "harness/sessions"}) {
    // The error is not read, so one folder that cannot be made stops neither the others nor the
    // start.
    std::filesystem::create_directories(dirs.local / sub, ec);
  }
}

}  // namespace

// Idle callback whose data is run's Desktop; each return removes the source, so it runs once.
int setup(void* data) {
  auto& d = *static_cast<Desktop*>(data);
  // First of all: a staged installer may start here and end the process.
  d.app->manage(commands::updater::apply_staged_update(::composition::updater_config_from(*d.config), d.dirs.local,
                                                       d.args.size() > 1));
  register_deep_links(d);
  prepare_cmap_resources(d.executable);
  const auto browser_profiles = commands::browser::profile_root(d.dirs);
  if (auto ended = commands::browser::end_stray_browsers(browser_profiles)) {
    log().info("ended {} browsers an earlier run left running", ended);
  }
  // Follows the ending of stray browsers, since a live one could still be writing to its profile
  // folder.
  commands::browser::remove_state_dirs(browser_profiles);
  create_data_folders(d.dirs);
  auto registered = ::composition::register_shared_states(*d.app, d.dirs);
  if (!registered.ok()) log().warn("shared state registration: {}", registered.error());
  // An update restart leaves like a closed window: the loop ends and the shutdown steps run.
  if (auto steps = d.app->state_ptr<commands::updater::ExitSteps>()) {
    steps->set_leave([] {
      // g_idle_add may be called from any thread, but gtk_main_quit belongs on the main one, so
      // the quit is queued.
      g_idle_add([](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      }, nullptr);
    });
  }
  if (auto saves = d.app->state_ptr<commands::files::SaveStreamState>()) {
    // Runs on the runtime, away from the main thread, with its own copies of the state pointer and
    // the path, so it does not reach into d.
    d.app->runtime().spawn_blocking([saves, record = d.dirs.local / std::string(platform::files::kPartRecordFile)] {
      if (auto removed = commands::files::start_part_record(*saves, record)) {
        log().info("removed {} stale save-stream part files", removed);
      }
    });
  }

  auto state_path = d.dirs.roaming / shell::window_state::kWindowStateFile;
  auto geometry = shell::window_state::WindowStateStore::load(state_path);
  // With no usable file the store starts empty, and the first capture of a visible, normal window
  // fills it.
  auto store = std::make_shared<shell::window_state::WindowStateStore>(state_path, geometry);
  d.app->manage(store);

  d.main_window = build_main_window(d, store);
  if (!d.main_window) {
    // run reads this after the loop has ended and turns it into the fatal message.
    d.setup_error = "the main window could not be built";
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  auto windows = std::make_shared<framework::Windows>();
  windows->add(d.main_window);
  d.app->manage(windows);
  d.app->add_webview(d.main_window);

  // False covers both a rectangle that is off every monitor and a saved window that was not
  // maximized; only a restored, maximized one sets the flag.
  if (geometry && shell::window_state::WindowStateStore::restore(*d.main_window, *geometry)) {
    d.app->state<MainWindowFlags>().set_start_maximized();
  }
  framework::AppHandle* app = d.app.get();
  app->runtime().run_after(std::chrono::duration_cast<std::chrono::milliseconds>(kRevealFallback),
                           [app] { reveal_if_not_ready(*app); });
  // Starts only once the states and the window exist, because a hand-over uses them at once. The
  // callback only posts the work, since GTK calls have to be made on the main thread.
  d.instance->listen([&d](platform::HandOver h) {
    framework::gtk::post_to_main([&d, h = std::move(h)] { handle_hand_over(d, h); });
  });
  log().info("setup done: local={} roaming={}", d.dirs.local.string(), d.dirs.roaming.string());
  return G_SOURCE_REMOVE;
}

}  // namespace shell
