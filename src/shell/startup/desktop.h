// What the run step, the setup step and the handlers of the desktop program share,
// and the steps each of them takes. Internal to shell/startup.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/log/log.h"
#include "framework/core/app_handle.h"
#include "framework/core/facility_router.h"
#include "framework/gtk/asset_table.h"
#include "framework/gtk/gtk_file_dialogs.h"
#include "framework/gtk/serial_executor.h"
#include "framework/gtk/webview_window.h"
#include "ipc/dispatcher.h"
#include "platform/dirs/app_dirs.h"
#include "platform/single_instance/single_instance.h"
#include "shell/config/app_config.h"
#include "shell/window_state/window_state_store.h"

namespace shell {

inline constexpr std::string_view kLogTarget = "vantrelo_desktop_lib";
// The program's name towards the desktop: GTK names the windows' class after it and
// gives it as the application id, and the launcher entry is NAME.desktop, so that the
// desktop finds the entry of a window. The class is set too, for the entry to name it.
inline constexpr std::string_view kProgramName = "vantrelo";
inline constexpr std::string_view kWindowClass = "Vantrelo";
inline constexpr std::string_view kDesktopEntryFile = "vantrelo.desktop";
// The program's icon: its theme name and its key in the icon table.
inline constexpr std::string_view kIconName = "vantrelo";
inline constexpr std::string_view kIconKey = "/vantrelo.svg";
// Registers the launcher and the deep-link handler for a program that is not installed.
inline constexpr std::string_view kRegisterDesktopEntryFlag = "--register-desktop-entry";

// The running program: what the setup step and the handlers share.
struct Desktop {
  std::vector<std::string> args;
  std::filesystem::path executable;
  platform::paths::AppDirs dirs;
  std::vector<std::string> deep_link_schemes;
  const framework::gtk::AssetTable* assets = nullptr;
  std::shared_ptr<AppConfig> config;
  std::string icon_svg;  // empty when the program carries no icon
  std::unique_ptr<framework::AppHandle> app;
  std::unique_ptr<framework::gtk::SerialExecutor> commands;
  std::unique_ptr<ipc::Dispatcher> dispatcher;
  std::unique_ptr<framework::FacilityRouter> facilities;
  std::unique_ptr<platform::SingleInstance> instance;
  std::shared_ptr<framework::gtk::WebviewWindow> main_window;
  std::shared_ptr<framework::gtk::GtkFileDialogs> file_dialogs = std::make_shared<framework::gtk::GtkFileDialogs>();
  std::string setup_error;
};

// logging.cpp
const base::log::Logger& log();
// Standard output and the rotating file in the logs folder; standard output alone when
// the folder cannot be opened.
void init_logging(const std::filesystem::path& logs_dir);
[[noreturn]] void fatal(const std::string& message);

// desktop_entry.cpp: the deep-link schemes made the user's default handlers, for an
// installed program (its launcher and icon are installed beside it) or when asked; when
// asked, or when the installed launcher lies where the desktop does not look for one,
// the launcher and its icon are written for the user as well.
void register_deep_links(Desktop& d);
// Whether `executable` is <prefix>/bin/NAME with the program's icon installed under
// <prefix>/share.
bool is_installed_binary(const std::filesystem::path& executable);
// credentials.cpp: the first use of the credential store in the process, before any
// command can reach it.
void touch_credential_store(const AppConfig& config);
// cmaps.cpp: the character maps the PDF converter reads: those built into the program,
// as folioscan has them, unless a "resources/bcmaps" folder beside the program
// replaces them.
enum class CmapSource { Folder, BuiltIn, Missing };
CmapSource prepare_cmap_resources(const std::filesystem::path& executable);
// main_window.cpp
std::shared_ptr<framework::gtk::WebviewWindow> build_main_window(Desktop& d,
                                                                 std::shared_ptr<window_state::WindowStateStore> store);
// setup.cpp: the setup step, run once from the loop's first idle turn.
int setup(void* desktop);
// shutdown.cpp: the exit steps, once the loop has ended.
void shut_down(Desktop& d);

}  // namespace shell
