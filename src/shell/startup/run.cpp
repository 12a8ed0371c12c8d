/*
 * Takes the program from its arguments to its exit status, with one Desktop on run's stack holding
 * what the steps share. Each step builds on earlier ones: the config names the data folders and
 * the instance, and the states must be registered before a link is stored in one. The setup
 * callback gets a pointer to that Desktop, so it has to stay in place until the loop and shut_down
 * are done.
 */
#include "shell/startup/run.h"

#include <pthread.h>
#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <glib-unix.h>
#include <gtk/gtk.h>

#include "composition/composition.h"
#include "shell/startup/deep_link.h"
#include "shell/startup/desktop.h"
#include "shell/commands/current_deep_link.h"
#include "shell/commands/shell_commands.h"
#include "shell/facilities/facilities.h"

namespace shell {

namespace {

constexpr int kExitContextFailed = 101;

// Builds the context on its own thread with the stack the framework's generated code
// was sized for.
std::shared_ptr<AppConfig> build_context() {
  // The new thread writes into this local, so it must be joined before the fields are read or the
  // function returns.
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
        // An exception that left the thread function would terminate the process; as a flag it
        // becomes exit status 101 with a message.
        try {
          j->config = std::make_shared<AppConfig>(built_in_config());
        } catch (...) {
          j->failed = true;
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  // fatal does not return, so pthread_join is reached only with a thread that was really created.
  if (rc != 0) fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  if (job.failed || !job.config) {
    std::fprintf(stderr, "building the generated context failed during its creation\n");
    std::exit(kExitContextFailed);
  }
  return job.config;
}

std::vector<std::string> schemes_of(const AppConfig& config) {
  std::vector<std::string> out;
  auto section = plugin_section(config, "deep-link");
  // Each level's type is checked before the next is looked up, so a config without the section, or
  // with another shape, yields no schemes.
  if (section.is_object() && section.contains("desktop") && section["desktop"].is_object() &&
      section["desktop"].contains("schemes") && section["desktop"]["schemes"].is_array()) {
    for (const auto& s : section["desktop"]["schemes"]) {
      if (s.is_string()) out.push_back(s.get<std::string>());
    }
  }
  return out;
}

std::filesystem::path executable_path(const char* argv0) {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  // The /proc link names the running binary whatever argv[0] says; argv[0], made absolute, is only
  // the fallback.
  return ec ? std::filesystem::absolute(argv0) : p;
}

}  // namespace

int run(int argc, char** argv, const framework::gtk::AssetTable& assets, const framework::gtk::AssetTable* icons) {
  Desktop d;
  d.args.assign(argv, argv + argc);
  d.executable = executable_path(argv[0]);
  d.assets = &assets;
  d.config = build_context();
  auto dirs = platform::paths::resolve_app_dirs(product_name_or_default(*d.config));
  if (!dirs.ok()) fatal(dirs.error());
  d.dirs = *dirs;
  d.deep_link_schemes = schemes_of(*d.config);
  if (const auto* icon = icons ? icons->find(kIconKey) : nullptr) d.icon_svg = framework::gtk::unpack_asset(*icon).value_or("");
  touch_credential_store(*d.config);

  auto runtime_dir = platform::user_runtime_dir();
  if (!runtime_dir.ok()) fatal("single instance: " + runtime_dir.error());
  std::error_code ec;
  // A working directory that cannot be read is handed over as an empty string.
  platform::HandOver mine{d.args, std::filesystem::current_path(ec).string()};
  auto instance = platform::SingleInstance::acquire(*runtime_dir, d.config->identifier, mine);
  if (!instance.ok()) fatal("single instance: " + instance.error());
  if (!*instance) return 0;  // the running instance has our arguments
  d.instance = std::move(*instance);

  // Comes after the instance check, so a start that only hands over its arguments never reaches
  // init_logging.
  init_logging(platform::paths::logs_dir(d.dirs));
  log().info("starting {} {}", product_name_or_default(*d.config), d.config->version);

  d.app = std::make_unique<framework::AppHandle>();
  d.app->manage(d.config);
  d.app->manage<framework::FileDialogs>(d.file_dialogs);
  register_states(*d.app);
  // Covers a link on this process's own command line; links from later starts arrive through the
  // listener that setup installs.
  if (auto link = deep_link_from_args(d.args, d.deep_link_schemes)) d.app->state<CurrentDeepLink>().set(*link);
  d.commands = std::make_unique<framework::gtk::SerialExecutor>();
  d.dispatcher = std::make_unique<ipc::Dispatcher>(*d.app, ::composition::build_command_table());
  d.facilities = std::make_unique<framework::FacilityRouter>(*d.app);
  facilities::register_facilities(*d.app, *d.facilities, {d.dirs, {}, facilities::desktop_opener()});

  g_set_prgname(std::string(kProgramName).c_str());
  // Reports a missing display by its return value, so the failure goes through fatal. GTK may
  // strip its own options from argv here; d.args was copied earlier and keeps them.
  if (!gtk_init_check(&argc, &argv)) fatal("building the application failed: cannot open the display");
  gdk_set_program_class(std::string(kWindowClass).c_str());
  // A terminating signal ends the loop like closing the window, so the exit steps run.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    // GLib runs this from the main loop, not in signal context, which is why it may call
    // gtk_main_quit.
    g_unix_signal_add(sig, [](gpointer) -> gboolean {
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }, nullptr);
  }
  // Queued now but run inside gtk_main, so setup can end the loop when it fails.
  g_idle_add(setup, &d);
  gtk_main();

  // An idle callback cannot return an error, so setup leaves it in d and quits the loop. This path
  // exits with status 1 and does not run shut_down.
  if (!d.setup_error.empty()) fatal("Failed to setup app: " + d.setup_error);
  shut_down(d);
  return 0;
}

}  // namespace shell
