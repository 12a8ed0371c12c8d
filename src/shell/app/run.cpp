/*
 * Runs the desktop program from its first checks to its ordered exit. run builds the
 * configuration, gives way to an instance already running, and otherwise creates the app state,
 * the command executor and the dispatcher before it enters the GTK main loop. setup is the loop's
 * first idle job: it builds the window and only then starts taking hand-overs, which are posted
 * from the listener's thread to the main thread. The Desktop object on run's stack is shared by
 * reference with these callbacks, so the exit steps stop each source of work and drain the loop
 * while that object still exists.
 */
#include "shell/app/run.h"

#include <pthread.h>
#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <spdlog/spdlog.h>

#include "framework/core/app_handle.h"
#include "framework/gtk/gtk_file_dialogs.h"
#include "framework/gtk/main_thread.h"
#include "framework/gtk/serial_executor.h"
#include "framework/gtk/webview_window.h"
#include "base/log/log.h"
#include "ipc/dispatcher.h"
#include "app/composition.h"
#include "platform/desktop_entry/desktop_entry.h"
#include "platform/dirs/app_dirs.h"
#include "platform/processes/process_groups.h"
#include "platform/single_instance/single_instance.h"
#include "shell/app/deep_link.h"
#include "shell/app/navigation_policy.h"
#include "shell/commands/current_deep_link.h"
#include "shell/commands/main_window_flags.h"
#include "shell/commands/shell_commands.h"
#include "shell/config/app_config.h"
#include "shell/config/content_security_policy.h"
#include "shell/window_state/window_state_store.h"

namespace shell {

namespace {

constexpr std::chrono::seconds kRevealFallback{3};
constexpr std::string_view kLogTarget = "vantrelo_desktop_lib";

const base::log::Logger& log() {
  static const base::log::Logger logger = base::log::logger(kLogTarget);
  return logger;
}

// Standard output and the rotating file in the logs folder; standard output alone when
// the folder cannot be opened.
void init_logging(const std::filesystem::path& logs_dir) {
  base::log::LogConfig config;
  config.logs_dir = logs_dir;
  // The retry without a folder comes before the warning, so that the warning has a working log to
  // go to.
  if (auto logged = base::log::init(config); !logged.ok()) {
    config.logs_dir.reset();
    (void)base::log::init(config);
    log().warn("log file disabled: {}", logged.error());
  }
}
constexpr int kExitContextFailed = 101;
constexpr int kExitFatal = 1;

// The running program: what the setup step and the handlers share.
struct Desktop {
  std::vector<std::string> args;
  std::filesystem::path executable;
  paths::AppDirs dirs;
  std::vector<std::string> deep_link_schemes;
  const framework::gtk::AssetTable* assets = nullptr;
  std::shared_ptr<AppConfig> config;
  // Members are destroyed in reverse order, so the dispatcher, which refers to the app, goes
  // before it.
  std::unique_ptr<framework::AppHandle> app;
  std::unique_ptr<framework::gtk::SerialExecutor> commands;
  std::unique_ptr<ipc::Dispatcher> dispatcher;
  // Holds the lock until Desktop is destroyed, so a new start cannot become the instance while
  // this one is still saving and shutting down.
  std::unique_ptr<platform::SingleInstance> instance;
  std::shared_ptr<framework::gtk::WebviewWindow> main_window;
  std::shared_ptr<framework::gtk::GtkFileDialogs> file_dialogs = std::make_shared<framework::gtk::GtkFileDialogs>();
  std::string setup_error;
};

// std::exit does not unwind the stack: the Desktop in run is not destroyed and none of the exit
// steps take place.
[[noreturn]] void fatal(const std::string& message) {
  log().error("{}", message);
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(kExitFatal);
}

// Builds the context on its own thread with the stack the framework's generated code
// was sized for.
std::shared_ptr<AppConfig> build_context() {
  // Lives on this stack and is shared with the thread without a lock; that works because it is
  // read only after pthread_join.
  struct Job {
    std::shared_ptr<AppConfig> config;
    bool failed = false;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStackBytes);
  pthread_t thread;
  int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        // An exception must not leave a thread's start function, since that would end the process;
        // it is turned into a flag instead.
        try {
          j->config = std::make_shared<AppConfig>(built_in_config());
        } catch (...) {
          j->failed = true;
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (job.failed || !job.config) {
    std::fprintf(stderr, "building the generated context failed during its creation\n");
    std::exit(kExitContextFailed);
  }
  return job.config;
}

// Reads deep-link.desktop.schemes from the plugin configuration. A missing level or one of the
// wrong type gives an empty list, and entries that are not strings are skipped.
std::vector<std::string> schemes_of(const AppConfig& config) {
  std::vector<std::string> out;
  auto section = plugin_section(config, "deep-link");
  if (section.is_object() && section.contains("desktop") && section["desktop"].is_object() &&
      section["desktop"].contains("schemes") && section["desktop"]["schemes"].is_array()) {
    for (const auto& s : section["desktop"]["schemes"]) {
      if (s.is_string()) out.push_back(s.get<std::string>());
    }
  }
  return out;
}

void open_external(std::string_view url) {
  // Only mail, telephone and web links leave the program for the system's handler.
  for (const char* scheme : {"mailto:", "tel:", "http://", "https://"}) {
    // Searching backwards from position 0 can match only at the start, so a scheme further inside
    // the address does not count.
    if (url.rfind(scheme, 0) == 0) {
      std::string u(url);
      g_app_info_launch_default_for_uri(u.c_str(), nullptr, nullptr);
      return;
    }
  }
  log().info("navigation refused: {}", url);
}

// Must run on the main thread, as it touches the app and its window. The link is stored before the
// event goes out, so a listener that asks for the current link finds the new one. The window comes
// forward even when no link was passed.
void handle_hand_over(Desktop& d, const platform::HandOver& h) {
  log().info("single instance: arguments handed over ({} args)", h.args.size());
  if (auto link = deep_link_from_args(h.args, d.deep_link_schemes)) {
    d.app->state<CurrentDeepLink>().set(*link);
    d.app->emit(kDeepLinkEvent, nlohmann::ordered_json::array({*link}));
  }
  bring_main_window_forward(*d.app);
}

void register_deep_links(Desktop& d) {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const char* config_home = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  // An XDG variable that is set but empty is treated like an unset one.
  std::filesystem::path data = data_home && *data_home ? data_home : std::filesystem::path(home ? home : "") / ".local/share";
  std::filesystem::path config = config_home && *config_home ? config_home : std::filesystem::path(home ? home : "") / ".config";
  for (const auto& scheme : d.deep_link_schemes) {
    platform::DesktopEntry entry{"vantrelo.desktop", product_name_or_default(*d.config), d.executable, scheme};
    auto r = platform::register_url_scheme(entry, data, config);
    if (!r.ok()) log().warn("deep link registration failed: {}", r.error());
  }
}

void prepare_cmap_resources(const Desktop& d) {
  std::error_code ec;
  auto bcmaps = d.executable.parent_path() / "resources" / "bcmaps";
  // The error_code form reports an unreadable path as "not a directory" instead of throwing during
  // setup.
  if (std::filesystem::is_directory(bcmaps, ec)) {
    ::setenv("FOLIOSCAN_BCMAPS_DIR", bcmaps.c_str(), 1);
  } else {
    log().warn("bcmaps resource missing; CJK PDF decoding degraded");
  }
}

void create_data_folders(const paths::AppDirs& dirs) {
  std::error_code ec;
  for (const char* sub : {"columnar", "store", "chrome", "harness/sessions"}) {
    // Folders that already exist are left as they are, and errors are not reported here.
    std::filesystem::create_directories(dirs.local / sub, ec);
  }
}

// Fills in the window's options and creates it; the result may be null, which setup checks. The
// callbacks hold d by reference or the app by plain pointer, so both must outlive the window.
std::shared_ptr<framework::gtk::WebviewWindow> build_main_window(Desktop& d,
                                                                 std::shared_ptr<window_state::WindowStateStore> store) {
  framework::gtk::WebviewWindowOptions o;
  o.label = kMainWindow;
  o.title = product_name_or_default(*d.config);
  o.assets = d.assets;
  o.content_security_policy = content_security_policy(*d.config, d.assets->script_hashes);
  const char* console = std::getenv("VANTRELO_WEBVIEW_CONSOLE");
  // Only the exact value "1" turns this on.
  o.console_to_stdout = console && std::string(console) == "1";
  o.data_dir = d.dirs.local;
  auto origins = allowed_navigation_origins(o.app_scheme + "://localhost");
  // The list is copied into the callback, because the local one is gone when the first navigation
  // happens.
  o.navigation_allowed = [origins](std::string_view url) { return navigation_allowed(url, origins); };
  o.open_external = open_external;
  o.invoke = [&d](framework::InvokeMessage m, framework::InvokeResolver r) {
    d.dispatcher->invoke(std::move(m), std::move(r));
  };
  framework::AppHandle* app = d.app.get();
  o.on_window_event = [app, store](framework::Window& w, framework::WindowEvent e) {
    store->on_window_event(w, e, app->runtime());
    // The window is opaque on Linux: there is no backdrop effect to apply again when
    // the theme changes.
    if (e == framework::WindowEvent::Destroyed && w.label() == kMainWindow && gtk_main_level() > 0) gtk_main_quit();
  };
  o.on_shown = [] { log().info("main window shown"); };
  return framework::gtk::WebviewWindow::create(std::move(o), *d.commands);
}

// Runs once, inside the main loop. Problems with shared states or deep links are logged and passed
// over; only a missing window ends the program.
gboolean setup(gpointer data) {
  auto& d = *static_cast<Desktop*>(data);
  // A staged update would be applied here; the updater has none to offer yet.
  register_deep_links(d);
  prepare_cmap_resources(d);
  create_data_folders(d.dirs);
  auto registered = ::app::register_shared_states(*d.app, d.dirs);
  if (!registered.ok()) log().warn("shared state registration: {}", registered.error());

  auto state_path = d.dirs.roaming / window_state::kWindowStateFile;
  auto geometry = window_state::WindowStateStore::load(state_path);
  // The store is built from the geometry just read, and the same value is used again below to
  // place the window.
  auto store = std::make_shared<window_state::WindowStateStore>(state_path, geometry);
  d.app->manage(store);

  d.main_window = build_main_window(d, store);
  if (!d.main_window) {
    // Ending the loop here lets run report the text once gtk_main has returned.
    d.setup_error = "the main window could not be built";
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  auto windows = std::make_shared<framework::Windows>();
  windows->add(d.main_window);
  d.app->manage(windows);
  d.app->add_webview(d.main_window);

  if (geometry && window_state::WindowStateStore::restore(*d.main_window, *geometry)) {
    d.app->state<MainWindowFlags>().set_start_maximized();
  }
  framework::AppHandle* app = d.app.get();
  // Reveals the window after 3 seconds if it has not become ready by then, so a page that fails to
  // load cannot leave the program running unseen.
  app->runtime().run_after(std::chrono::duration_cast<std::chrono::milliseconds>(kRevealFallback),
                           [app] { reveal_if_not_ready(*app); });
  // The handler runs on the listener's thread, so it only moves the message into a job for the
  // main thread. Starting this last means that the window and states already exist when a
  // hand-over is handled.
  d.instance->listen([&d](platform::HandOver h) {
    framework::gtk::post_to_main([&d, h = std::move(h)] { handle_hand_over(d, h); });
  });
  log().info("setup done: local={} roaming={}", d.dirs.local.string(), d.dirs.roaming.string());
  return G_SOURCE_REMOVE;
}

// Runs what is pending on the main loop once it has ended, a bounded number of times.
void drain_main_loop() {
  constexpr int kMaxDrainIterations = 10000;
  // The limit of 10000 rounds keeps a source that is always ready from holding up the exit
  // forever. FALSE makes a round return instead of waiting when nothing is ready.
  for (int i = 0; i < kMaxDrainIterations && g_main_context_pending(nullptr); ++i) {
    g_main_context_iteration(nullptr, FALSE);
  }
}

std::filesystem::path executable_path(const char* argv0) {
  std::error_code ec;
  // The kernel's link names the running binary even when argv[0] is a bare name found through
  // PATH; argv[0] is only the fallback. The resources folder and the desktop entries are derived
  // from this path.
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::absolute(argv0) : p;
}

}  // namespace

int run(int argc, char** argv, const framework::gtk::AssetTable& assets) {
  Desktop d;
  d.args.assign(argv, argv + argc);
  d.executable = executable_path(argv[0]);
  d.assets = &assets;
  d.config = build_context();
  auto dirs = paths::resolve_app_dirs(product_name_or_default(*d.config));
  if (!dirs.ok()) fatal(dirs.error());
  d.dirs = *dirs;
  d.deep_link_schemes = schemes_of(*d.config);

  auto runtime_dir = platform::user_runtime_dir();
  if (!runtime_dir.ok()) fatal("single instance: " + runtime_dir.error());
  std::error_code ec;
  // Prepared before acquire, which sends it at once if the lock is taken. If the current folder
  // cannot be read, the path is empty and no exception is thrown.
  platform::HandOver mine{d.args, std::filesystem::current_path(ec).string()};
  auto instance = platform::SingleInstance::acquire(*runtime_dir, d.config->identifier, mine);
  if (!instance.ok()) fatal("single instance: " + instance.error());
  if (!*instance) return 0;  // the running instance has our arguments
  d.instance = std::move(*instance);

  // Comes after the instance check, so a start that only hands over its arguments never opens the
  // log files of the running one.
  init_logging(paths::logs_dir(d.dirs));
  log().info("starting {} {}", product_name_or_default(*d.config), d.config->version);

  d.app = std::make_unique<framework::AppHandle>();
  d.app->manage(d.config);
  d.app->manage<framework::FileDialogs>(d.file_dialogs);
  register_states(*d.app);
  // A link given to this first start is only stored; no event is sent, since there is no window
  // yet to receive it.
  if (auto link = deep_link_from_args(d.args, d.deep_link_schemes)) d.app->state<CurrentDeepLink>().set(*link);
  d.commands = std::make_unique<framework::gtk::SerialExecutor>();
  d.dispatcher = std::make_unique<ipc::Dispatcher>(*d.app, ::app::build_command_table());

  // Unlike gtk_init, this returns false without a display, so the failure can be logged before the
  // program ends.
  if (!gtk_init_check(&argc, &argv)) fatal("building the application failed: cannot open the display");
  // A terminating signal ends the loop like closing the window, so the exit steps run.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    // GLib calls this from the main loop and not in signal context, where calling into GTK would
    // not be allowed.
    g_unix_signal_add(sig, [](gpointer) -> gboolean {
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }, nullptr);
  }
  g_idle_add(setup, &d);
  // Returns after the main window is destroyed, a terminating signal arrives or setup fails.
  gtk_main();

  if (!d.setup_error.empty()) fatal("Failed to setup app: " + d.setup_error);
  log().info("exiting");
  // No more hand-overs; work already posted to the main thread still runs while
  // everything it uses exists.
  d.instance->stop();
  drain_main_loop();
  if (d.main_window) d.main_window->destroy();  // saves the geometry
  if (auto groups = d.app->state_ptr<platform::ProcessGroups>()) groups->end_all();
  d.file_dialogs->cancel_pending();  // a dialog left open must not hold the command thread
  d.commands->stop();
  // Work that the steps above left on the main loop runs now, before the app shuts down; the last
  // drain does the same for whatever the shutdown itself posts.
  drain_main_loop();
  d.app->shutdown();
  drain_main_loop();
  return 0;
}

}  // namespace shell
