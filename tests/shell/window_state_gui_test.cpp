// The window-state store on a real window under a window manager (openbox, started on
// the test's display when none runs): maximizing keeps the last normal geometry, also
// from the second maximize on, and after a restart an un-maximize puts the window back
// where it was.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "framework/core/app_handle.h"
#include "framework/gtk/serial_executor.h"
#include "framework/gtk/webview_window.h"
#include "framework/gtk/support/page_reports.h"
#include "shell/window_state/window_state_store.h"
#include "support/remove_folder.h"

// POSIX leaves this declaration to the program. Handing it to the spawn gives openbox the test's
// own DISPLAY.
extern char** environ;

namespace facility_test {
const framework::gtk::AssetTable& facility_page();
}

namespace {

using gui_test::turn_until;

using shell::window_state::WindowGeometry;

// Either sign is enough: a name other than GDK's "unknown", or support for the maximized hint that
// these tests depend on. The comparison is with a std::string, so it compares text and not
// pointers.
bool window_manager_running() {
  return gdk_x11_screen_get_window_manager_name(gdk_screen_get_default()) != std::string("unknown") ||
         gdk_x11_screen_supports_net_wm_hint(gdk_screen_get_default(),
                                             gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"));
}

bool openbox_installed() {
  gchar* path = g_find_program_in_path("openbox");
  g_free(path);
  return path != nullptr;
}

// Openbox on this display for as long as the object lives, unless a window manager
// runs there already.
class WindowManager {
 public:
  // There are three ways out: a manager already runs, none can be started, or one is started and
  // waited for. Only the last leaves a positive pid_, so the destructor does not stop a manager it
  // did not start.
  WindowManager() {
    if (window_manager_running()) {
      ready_ = true;
      return;
    }
    if (!openbox_installed()) return;
    // The argument list takes pointers to writable characters, hence arrays instead of literals.
    char arg0[] = "openbox", arg1[] = "--sm-disable";
    char* argv[] = {arg0, arg1, nullptr};
    if (posix_spawnp(&pid_, "openbox", nullptr, nullptr, argv, environ) != 0) {
      // After a failed spawn the content of pid_ is not specified, so it is reset for the check in
      // the destructor.
      pid_ = -1;
      return;
    }
    // GDK learns of the new manager through the root window's properties.
    ready_ = turn_until([] { return window_manager_running(); }, 10000);
  }
  ~WindowManager() {
    // This check matters: kill with -1 would signal every process the user may signal. The waitpid
    // after it collects the child, so no zombie stays behind.
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() const { return ready_; }

 private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

// Each test gets a window manager, a state folder of its own and, through open(), a window wired
// to a store. A machine without a usable display or window manager skips instead of failing.
class WindowStateGui : public ::testing::Test {
 protected:
  void SetUp() override {
    // The checking form reports a missing display, where gtk_init would end the process.
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
    if (!GDK_IS_X11_DISPLAY(gdk_display_get_default())) GTEST_SKIP() << "not an X display";
    if (!openbox_installed() && !window_manager_running()) GTEST_SKIP() << "openbox is not installed";
    wm_ = std::make_unique<WindowManager>();
    if (!wm_->ready()) GTEST_SKIP() << "no window manager came up";
    char tmpl[] = "/tmp/vantrelo-window-state-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    state_file_ = dir_ / "window-state.json";
  }
  // Runs after a skipped SetUp too, so the window, the manager and the folder may all be unset.
  // The window goes first, while the executor, the app and the window manager it works with still
  // exist.
  void TearDown() override {
    if (window_) window_->destroy();
    window_.reset();
    commands_.stop();
    app_.shutdown();
    wm_.reset();
    if (!dir_.empty()) test_support::remove_folder(dir_);
  }

  // A main window whose events reach `store`.
  void open(std::shared_ptr<shell::window_state::WindowStateStore> store) {
    // A test may call this twice to imitate a restart; stored() then reads from the newer store.
    store_ = store;
    framework::gtk::WebviewWindowOptions o;
    o.assets = &facility_test::facility_page();
    o.start_path = "/none";
    o.accept_commands = false;
    o.data_dir = dir_;
    o.width = 640;
    o.height = 480;
    o.min_width = 400;
    o.min_height = 300;
    framework::AppHandle* app = &app_;
    // The handler shares ownership of its store, so a late event of an old window still reaches
    // the store it was opened with.
    o.on_window_event = [app, store](framework::Window& w, framework::WindowEvent e) {
      store->on_window_event(w, e, app->runtime());
    };
    window_ = framework::gtk::WebviewWindow::create(std::move(o), commands_);
  }
  bool maximized() { return window_->is_maximized().value_or(false); }
  std::optional<WindowGeometry> stored() { return store_->geometry(); }
  // Width and height are left out; the test compares them separately.
  bool stored_matches(std::int32_t x, std::int32_t y, bool is_maximized) {
    auto g = stored();
    return g && g->x == x && g->y == y && g->maximized == is_maximized;
  }
  // Waits for the window to reach the state and the store to record it.
  bool set_maximized(bool on, const WindowGeometry& normal) {
    if (on) {
      (void)window_->maximize();
    } else {
      // Goes straight to GTK, as a user's un-maximize would come from outside the shell's own
      // calls.
      gtk_window_unmaximize(GTK_WINDOW(window_->gtk_window()));
    }
    // The expected place is the normal one in both directions: while the window is maximized the
    // store must still hold where it was before. The change is carried out by the window manager
    // later, hence the wait.
    return turn_until([&] { return maximized() == on && stored_matches(normal.x, normal.y, on); }, 10000);
  }

  std::unique_ptr<WindowManager> wm_;
  std::filesystem::path dir_, state_file_;
  framework::AppHandle app_;
  framework::gtk::SerialExecutor commands_;
  std::shared_ptr<framework::gtk::WebviewWindow> window_;
  std::shared_ptr<shell::window_state::WindowStateStore> store_;
};

TEST_F(WindowStateGui, MaximizedTwiceThenRestartedComesBackToItsPlace) {
  open(std::make_shared<shell::window_state::WindowStateStore>(state_file_, std::nullopt));
  ASSERT_TRUE(window_->set_outer_position({300, 200}).ok());
  ASSERT_TRUE(window_->show().ok());
  // Position and flag arrive through events after show, so the record is awaited, not read at
  // once.
  ASSERT_TRUE(turn_until([&] { return stored_matches(300, 200, false); }, 10000))
      << (stored() ? serialize_geometry(*stored()) : "none");
  // Taken from the store instead of assuming 640 by 480, because the window manager has a say in
  // the real size.
  const WindowGeometry normal = *stored();

  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(set_maximized(true, normal)) << (stored() ? serialize_geometry(*stored()) : "none");
    EXPECT_EQ(stored()->width, normal.width);
    EXPECT_EQ(stored()->height, normal.height);
    // Late configures of the maximized window change nothing.
    turn_until([] { return false; }, 700);
    EXPECT_TRUE(stored_matches(normal.x, normal.y, true)) << serialize_geometry(*stored());
    // Only the first round un-maximizes; the second leaves the window maximized, so that the saved
    // file carries that flag.
    if (round == 1) {
      ASSERT_TRUE(set_maximized(false, normal)) << serialize_geometry(*stored());
    }
  }
  window_->destroy();  // closing saves at once
  window_.reset();
  auto saved = shell::window_state::WindowStateStore::load(state_file_);
  ASSERT_TRUE(saved);
  // The file must pair the maximized flag with the normal place and size, not with those of the
  // full screen.
  EXPECT_EQ(serialize_geometry(*saved), serialize_geometry(WindowGeometry{normal.x, normal.y, normal.width,
                                                                          normal.height, true}));

  // The next start: restored, shown maximized, then un-maximized by the user.
  open(std::make_shared<shell::window_state::WindowStateStore>(state_file_, saved));
  // The result repeats the saved maximized flag; the maximizing itself follows after show.
  ASSERT_TRUE(shell::window_state::WindowStateStore::restore(*window_, *saved));
  ASSERT_TRUE(window_->show().ok());
  ASSERT_TRUE(set_maximized(true, normal)) << (stored() ? serialize_geometry(*stored()) : "none");
  gtk_window_unmaximize(GTK_WINDOW(window_->gtk_window()));
  // The flag is awaited first and the geometry after it, as the two may change in separate events.
  ASSERT_TRUE(turn_until([&] { return !maximized(); }, 10000));
  const bool back = turn_until([&] {
    auto at = window_->outer_position();
    auto size = window_->inner_size();
    return at.ok() && at->x == normal.x && at->y == normal.y && size.ok() && size->width == normal.width &&
           size->height == normal.height;
  }, 10000);
  // Read again outside the wait, so that a failure prints where the window ended up.
  auto at = window_->outer_position().value_or({});
  auto size = window_->inner_size().value_or({});
  EXPECT_TRUE(back) << at.x << "," << at.y << " " << size.width << "x" << size.height;
}

}  // namespace
