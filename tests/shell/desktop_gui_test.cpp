// The desktop program under a virtual X server, driven from outside: it creates its
// data folders and shows its window, saves the geometry after a move, takes a second
// start's arguments (a deep link reaches the page), and ends on SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
// Xlib defines None and friends as macros: it comes after gtest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "commands/support/process_tree.h"
#include "desktop_process.h"

namespace {

using namespace std::chrono_literals;

// The mapped top-level X window that carries _NET_WM_PID = pid.
Window window_of(Display* d, pid_t pid) {
  Atom wm_pid = XInternAtom(d, "_NET_WM_PID", True);
  if (wm_pid == None) return 0;
  Window root = DefaultRootWindow(d), r = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, root, &r, &parent, &children, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* prop = nullptr;
    if (XGetWindowProperty(d, children[i], wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after, &prop) ==
            Success &&
        prop) {
      XWindowAttributes attrs;
      // GDK's client-leader window carries the pid too, but is never mapped.
      if (items == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(prop)) == pid &&
          XGetWindowAttributes(d, children[i], &attrs) && attrs.map_state == IsViewable) {
        found = children[i];
      }
      XFree(prop);
    }
  }
  if (children) XFree(children);
  return found;
}

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool wait_for_file_containing(const std::filesystem::path& p, const std::string& text, std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (read_file(p).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

class DesktopGui : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = XOpenDisplay(nullptr);
    if (!display_) GTEST_SKIP() << "no X display";
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
  }
  Display* display_ = nullptr;
};

TEST_F(DesktopGui, StartsShowsAndSavesTheMovedWindow) {
  shell_test::DesktopHome home;
  // A browser profile left by an earlier run is gone after the start.
  std::filesystem::create_directories(home.data / "Vantrelo" / "chrome" / "l0cstale");
  shell_test::DesktopProcess app(home);
  ASSERT_TRUE(app.wait_for_line("main window shown")) << app.output();
  ASSERT_TRUE(app.wait_for_line("CONSOLE LOG ready")) << app.output();
  for (const char* folder : {"columnar", "store", "harness/sessions", "logs"}) {
    EXPECT_TRUE(std::filesystem::is_directory(home.data / "Vantrelo" / folder)) << folder;
  }
  EXPECT_FALSE(std::filesystem::exists(home.data / "Vantrelo" / "chrome"));
  // A program in a build folder leaves the user's launchers and link handlers alone.
  EXPECT_FALSE(std::filesystem::exists(home.data / "applications" / "vantrelo.desktop"));
  EXPECT_FALSE(std::filesystem::exists(home.config / "mimeapps.list"));

  Window w = 0;
  for (int i = 0; i < 200 && !w; ++i) {
    w = window_of(display_, app.pid());
    if (!w) std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(w, 0u);
  XMoveWindow(display_, w, 211, 97);
  XFlush(display_);
  auto state = home.config / "Vantrelo" / "window-state.json";
  EXPECT_TRUE(wait_for_file_containing(state, R"({"x":211,"y":97,"width":1440,"height":900,"maximized":false})", 30s))
      << read_file(state);

  app.terminate();
  EXPECT_EQ(app.wait_exit(), 0) << app.output();
}

// The output of a command line, or none when it could not run.
std::optional<std::string> command_output(const std::string& command, int* status = nullptr) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int rc = ::pclose(pipe);
  if (status) *status = rc;
  return out;
}

bool have_program(const char* name) { return std::system(("command -v " + std::string(name) + " >/dev/null").c_str()) == 0; }

TEST_F(DesktopGui, RegisteredWhenAskedWithAnEntryTheDesktopAcceptsAndAWindowIcon) {
  shell_test::DesktopHome home;
  shell_test::DesktopProcess app(home, {"--register-desktop-entry"});
  ASSERT_TRUE(app.wait_for_line("main window shown")) << app.output();
  const auto entry = home.data / "applications" / "vantrelo.desktop";
  const std::string text = read_file(entry);
  EXPECT_NE(text.find("Icon=vantrelo\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("NoDisplay"), std::string::npos) << text;
  EXPECT_NE(read_file(home.data / "icons/hicolor/scalable/apps/vantrelo.svg").find("<svg"), std::string::npos);
  EXPECT_NE(read_file(home.config / "mimeapps.list").find("x-scheme-handler/vantrelo=vantrelo.desktop"), std::string::npos);
  if (have_program("desktop-file-validate")) {
    int status = -1;
    auto report = command_output("desktop-file-validate '" + entry.string() + "' 2>&1", &status);
    ASSERT_TRUE(report);
    EXPECT_EQ(status, 0) << *report;
    EXPECT_EQ(*report, "") << *report;
  } else {
    ADD_FAILURE() << "desktop-file-validate is missing (desktop-file-utils)";
  }

  Window w = 0;
  for (int i = 0; i < 200 && !w; ++i) {
    w = window_of(display_, app.pid());
    if (!w) std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(w, 0u);
  if (have_program("xprop")) {
    auto icon = command_output("xprop -id " + std::to_string(w) + " _NET_WM_ICON");
    ASSERT_TRUE(icon);
    // xprop draws the first image of the list: the smallest of the sizes set.
    EXPECT_NE(icon->find("_NET_WM_ICON(CARDINAL) = "), std::string::npos) << icon->substr(0, 200);
    EXPECT_NE(icon->find("Icon (16 x 16):"), std::string::npos) << icon->substr(0, 200);
  } else {
    ADD_FAILURE() << "xprop is missing (x11-utils)";
  }
  app.terminate();
  EXPECT_EQ(app.wait_exit(), 0) << app.output();
}

// The value of `key` in a desktop entry's text; empty when it has none.
std::string entry_value(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// Installs the build into `prefix`; the install's output when it failed.
std::optional<std::string> install_into(const std::filesystem::path& prefix) {
  int status = -1;
  auto installed = command_output("cmake --install '" + std::string(VANTRELO_BINARY_DIR) + "' --prefix '" +
                                      prefix.string() + "' 2>&1",
                                  &status);
  if (!installed) return std::string("cmake could not run");
  if (status != 0) return *installed;
  return std::nullopt;
}

// Opens `url` as the desktop does for the user of `home`: its default handler is
// started with the link.
void open_as_the_desktop(const shell_test::DesktopHome& home, const std::string& url) {
  int status = -1;
  auto opened = command_output("env " + home.env_words() + "gio open '" + url + "' 2>&1", &status);
  ASSERT_TRUE(opened);
  EXPECT_EQ(status, 0) << *opened;
}

// An install brings the launcher entry with its link handler and the icon; the
// installed program's windows carry the class the entry names. Where the desktop
// searches the prefix, the program makes the installed entry the link handler without
// writing one of the user's own, and the desktop's open of a link reaches the page.
TEST_F(DesktopGui, TheInstalledLauncherAndTheWindowsClassAgree) {
  shell_test::DesktopHome home;
  const auto prefix = home.root / "prefix with space";
  home.data_dirs = (prefix / "share").string() + "/:/usr/share";
  ASSERT_EQ(install_into(prefix), std::nullopt);
  int status = -1;
  const auto entry = prefix / "share" / "applications" / "vantrelo.desktop";
  const std::string text = read_file(entry);
  EXPECT_EQ(entry_value(text, "Exec"), "\"" + (prefix / "bin" / "vantrelo-desktop").string() + "\" %u");
  EXPECT_EQ(entry_value(text, "MimeType"), "x-scheme-handler/vantrelo;");
  EXPECT_TRUE(std::filesystem::is_regular_file(prefix / "share/icons/hicolor/scalable/apps/vantrelo.svg"));
  if (have_program("desktop-file-validate")) {
    auto report = command_output("desktop-file-validate '" + entry.string() + "' 2>&1", &status);
    ASSERT_TRUE(report);
    EXPECT_EQ(status, 0) << *report;
  } else {
    ADD_FAILURE() << "desktop-file-validate is missing (desktop-file-utils)";
  }

  shell_test::DesktopProcess app(prefix / "bin" / "vantrelo-desktop", home, {});
  ASSERT_TRUE(app.wait_for_line("main window shown")) << app.output();
  ASSERT_TRUE(app.wait_for_line("CONSOLE LOG ready")) << app.output();
  EXPECT_NE(read_file(home.config / "mimeapps.list").find("x-scheme-handler/vantrelo=vantrelo.desktop"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(home.data / "applications" / "vantrelo.desktop"));
  open_as_the_desktop(home, "vantrelo://opened/by/the/desktop");
  EXPECT_TRUE(app.wait_for_line("CONSOLE LOG deep-link vantrelo://opened/by/the/desktop")) << app.output();
  Window w = 0;
  for (int i = 0; i < 200 && !w; ++i) {
    w = window_of(display_, app.pid());
    if (!w) std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(w, 0u);
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(display_, w, &hint));
  const std::string instance = hint.res_name ? hint.res_name : "", window_class = hint.res_class ? hint.res_class : "";
  XFree(hint.res_name);
  XFree(hint.res_class);
  // The desktop finds a window's entry by its class, or by the entry's name.
  EXPECT_EQ(window_class, entry_value(text, "StartupWMClass"));
  EXPECT_EQ(instance + ".desktop", entry.filename().string());
  app.terminate();
  EXPECT_EQ(app.wait_exit(), 0) << app.output();
}

// Installed into a prefix the desktop does not search (as /opt/vantrelo is not), the
// installed entry cannot be found by the desktop: the program writes the user's own
// launcher and icon, says so, and a link the desktop opens still reaches the page.
TEST_F(DesktopGui, InstalledWhereTheDesktopDoesNotLookTheProgramWritesTheUsersOwnLauncher) {
  shell_test::DesktopHome home;
  const auto prefix = home.root / "opt" / "vantrelo";
  home.data_dirs = "/usr/local/share/:/usr/share/";
  ASSERT_EQ(install_into(prefix), std::nullopt);
  shell_test::DesktopProcess app(prefix / "bin" / "vantrelo-desktop", home, {});
  ASSERT_TRUE(app.wait_for_line("CONSOLE LOG ready")) << app.output();
  EXPECT_TRUE(app.wait_for_line("is not in a folder the desktop searches")) << app.output();
  const std::string own = read_file(home.data / "applications" / "vantrelo.desktop");
  EXPECT_EQ(entry_value(own, "Exec"), "\"" + (prefix / "bin" / "vantrelo-desktop").string() + "\" %u");
  EXPECT_EQ(entry_value(own, "MimeType"), "x-scheme-handler/vantrelo;");
  EXPECT_EQ(entry_value(own, "Icon"), "vantrelo");
  EXPECT_TRUE(std::filesystem::is_regular_file(home.data / "icons/hicolor/scalable/apps/vantrelo.svg"));
  EXPECT_NE(read_file(home.config / "mimeapps.list").find("x-scheme-handler/vantrelo=vantrelo.desktop"), std::string::npos);
  open_as_the_desktop(home, "vantrelo://signed/in?code=5");
  EXPECT_TRUE(app.wait_for_line("CONSOLE LOG deep-link vantrelo://signed/in?code=5")) << app.output();
  app.terminate();
  EXPECT_EQ(app.wait_exit(), 0) << app.output();
}

// Presses `keysym` in the window as the keyboard would: GTK reads keys through XInput,
// which takes no events sent by other clients. No window manager gives the window the
// focus, so the test does.
void press_key(Display* d, Window w, KeySym keysym) {
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  const KeyCode code = XKeysymToKeycode(d, keysym);
  XTestFakeKeyEvent(d, code, True, CurrentTime);
  XTestFakeKeyEvent(d, code, False, CurrentTime);
  XFlush(d);
}

// A page that keeps taking its web process down is not loaded for ever: past the
// reload cap the window says that the interface stopped, links opened meanwhile are
// held, and the reload key brings the interface back with them.
TEST_F(DesktopGui, PastTheReloadCapTheWindowSaysTheInterfaceStoppedAndAReloadDeliversHeldLinks) {
  shell_test::DesktopHome home;
  shell_test::DesktopProcess app(home);
  ASSERT_TRUE(app.wait_for_line("CONSOLE LOG ready")) << app.output();
  constexpr std::size_t kReloads = 3;  // the window's cap within a minute
  for (std::size_t i = 1; i <= kReloads + 1; ++i) {
    const auto web = testing_support::descendants_named(app.pid(), "WebKitWebProcess");
    ASSERT_FALSE(web.empty()) << "no web process below " << app.pid();
    for (pid_t p : web) ::kill(p, SIGKILL);
    if (i > kReloads) break;
    ASSERT_TRUE(app.wait_for_lines("web process crashed: reloading the interface", i)) << app.output();
    ASSERT_TRUE(app.wait_for_lines("CONSOLE LOG ready", i + 1)) << app.output();
  }
  ASSERT_TRUE(app.wait_for_line("the window shows that the interface stopped")) << app.output();

  shell_test::DesktopProcess second(home, {"vantrelo://after/stop?code=7"});
  EXPECT_EQ(second.wait_exit(30s), 0) << second.output();
  ASSERT_TRUE(app.wait_for_line("deep link held until the interface is back (1 waiting)")) << app.output();
  // The code of a sign-in link is not written to the log.
  EXPECT_EQ(app.output().find("code=7"), std::string::npos) << app.output();

  Window w = 0;
  for (int i = 0; i < 200 && !w; ++i) {
    w = window_of(display_, app.pid());
    if (!w) std::this_thread::sleep_for(50ms);
  }
  ASSERT_NE(w, 0u);
  // The focus that the test gives may come after the key on a loaded machine, and the
  // key is then lost: press again until the window takes it. A press once the interface
  // is back does nothing.
  bool reloaded = false;
  for (int attempt = 0; attempt < 12 && !reloaded; ++attempt) {
    press_key(display_, w, XK_F5);
    reloaded = app.wait_for_line("reloading the stopped interface on request", 5s);
  }
  ASSERT_TRUE(reloaded) << app.output();
  EXPECT_TRUE(app.wait_for_lines("CONSOLE LOG ready", kReloads + 2)) << app.output();
  EXPECT_TRUE(app.wait_for_line("CONSOLE LOG deep-link vantrelo://after/stop?code=7")) << app.output();
  app.terminate();
  EXPECT_EQ(app.wait_exit(), 0) << app.output();
}

TEST_F(DesktopGui, SecondStartHandsItsDeepLinkToTheFirst) {
  shell_test::DesktopHome home;
  shell_test::DesktopProcess first(home);
  ASSERT_TRUE(first.wait_for_line("CONSOLE LOG ready")) << first.output();

  shell_test::DesktopProcess second(home, {"vantrelo://auth/callback?code=42"});
  EXPECT_EQ(second.wait_exit(30s), 0) << second.output();
  EXPECT_TRUE(first.wait_for_line("CONSOLE LOG deep-link vantrelo://auth/callback?code=42")) << first.output();

  // Arguments without a link bring the window forward and emit nothing.
  shell_test::DesktopProcess third(home, {"--something", "else"});
  EXPECT_EQ(third.wait_exit(30s), 0);
  EXPECT_TRUE(first.wait_for_line("arguments handed over (3 args)"));

  first.terminate();
  EXPECT_EQ(first.wait_exit(), 0) << first.output();
}

}  // namespace
