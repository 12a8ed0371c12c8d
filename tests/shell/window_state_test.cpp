// The window-state file, its reading rules, and the store's capture, debounced saves
// and restore.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "framework/core/app_handle.h"
#include "framework/core/runtime.h"
#include "shell/commands/main_window_flags.h"
#include "shell/window_state/window_state_store.h"
#include "fake_window.h"
#include "support/remove_folder.h"

namespace {

using shell::window_state::WindowGeometry;
using shell::window_state::WindowStateStore;

// A folder of its own for each test, removed with its content. Tests declare it first, so it is
// destroyed last, after the stores and runtimes that may still write into it.
class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/vantrelo-shell-XXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempDir() { test_support::remove_folder(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A file that does not exist reads as an empty string, which lets a test poll before the first
// save.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A geometry is read whole or not at all: a single bad value gives none instead of a partly filled
// result.
TEST(WindowGeometry, ReadingRules) {
  struct Case {
    const char* text;
    std::optional<WindowGeometry> expected;
  };
  const WindowGeometry normal{120, 80, 1440, 900, false};
  // Key order does not matter, unknown keys are passed over, and a plain array of exactly five
  // values is read as well. The smallest size is 400 by 300, so 399 or 299 is refused. Also
  // refused are a repeated or missing key, 1.0 in place of an integer, 2147483648, which is one
  // more than a 32-bit integer holds, 0 in place of false, and a second value after the first.
  const Case cases[] = {
      {R"({"x":120,"y":80,"width":1440,"height":900,"maximized":false})", normal},
      {R"({"maximized":false,"height":900,"width":1440,"y":80,"x":120,"note":[1,{"a":2}]})", normal},
      {"[120,80,1440,900,false]\n\n  ", normal},
      {R"({"x":-1920,"y":-5,"width":400,"height":300,"maximized":true})", WindowGeometry{-1920, -5, 400, 300, true}},
      {R"({"x":0,"y":0,"width":399,"height":900,"maximized":false})", std::nullopt},
      {R"({"x":0,"y":0,"width":400,"height":299,"maximized":false})", std::nullopt},
      {R"({"x":1,"x":1,"y":0,"width":1440,"height":900,"maximized":false})", std::nullopt},
      {R"({"y":0,"width":1440,"height":900,"maximized":false})", std::nullopt},
      {R"({"x":1.0,"y":0,"width":1440,"height":900,"maximized":false})", std::nullopt},
      {R"({"x":2147483648,"y":0,"width":1440,"height":900,"maximized":false})", std::nullopt},
      {R"({"x":0,"y":0,"width":-1440,"height":900,"maximized":false})", std::nullopt},
      {R"({"x":0,"y":0,"width":1440,"height":900,"maximized":0})", std::nullopt},
      {R"({"x":0,"y":0,"width":1440,"height":900,"maximized":false}{})", std::nullopt},
      {"[120,80,1440,900]", std::nullopt},
      {"[120,80,1440,900,false,1]", std::nullopt},
      {"", std::nullopt},
      {"null", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(shell::window_state::parse_geometry(c.text), c.expected) << c.text;
  EXPECT_EQ(shell::window_state::serialize_geometry(normal), R"({"x":120,"y":80,"width":1440,"height":900,"maximized":false})");
}

TEST(WindowStateStore, LoadMissingOrOversizedFileGivesNone) {
  TempDir dir;
  EXPECT_FALSE(WindowStateStore::load(dir.path() / "window-state.json"));
  // One byte over the limit, so the size alone is enough to refuse it.
  std::ofstream(dir.path() / "big.json") << std::string(shell::window_state::kMaxStateFileBytes + 1, ' ');
  EXPECT_FALSE(WindowStateStore::load(dir.path() / "big.json"));
}

TEST(WindowStateStore, BurstOfMovesSavesOnceAfterTheLast) {
  TempDir dir;
  framework::Runtime runtime;
  // The folder "roaming" does not exist yet, so the save has to create it.
  auto path = dir.path() / "roaming" / "window-state.json";
  auto store = std::make_shared<WindowStateStore>(path, std::nullopt);
  shell_test::FakeWindow window;
  // Read before the first move, so the time measured from it is never shorter than the time since
  // any of the moves.
  const auto first_move = std::chrono::steady_clock::now();
  for (int i = 0; i < 10; ++i) {
    // Every move goes to a new place; the last one, with i at 9, gives x = 90.
    window.position = {10 * i, -20};
    store->on_window_event(window, framework::WindowEvent::Moved, runtime);
  }
  // Nothing before the delay has passed. A loaded machine may stall this thread past
  // the delay between two moves, and then an earlier move's save rightly runs: the
  // check holds only while the clock, read after it, says the delay is still to come.
  const bool saved_early = std::filesystem::exists(path);
  if (std::chrono::steady_clock::now() - first_move < shell::window_state::kSaveDelay) {
    EXPECT_FALSE(saved_early);
  }
  // The last move's save is the one that stays, whatever came before it.
  const std::string last = R"({"x":90,"y":-20,"width":1440,"height":900,"maximized":false})";
  // Polls for the content and not for the file, since a save from an earlier move may be there
  // first. The deadline is long only for loaded machines; the loop ends as soon as the text
  // matches.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (read_file(path) != last && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(read_file(path), last);
  // Counts the recorded moves, not the saves.
  EXPECT_EQ(store->change_count(), 10u);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()), {}), 1);
}

TEST(WindowStateStore, MaximizeKeepsNormalGeometryAndMinimizeIsIgnored) {
  TempDir dir;
  framework::Runtime runtime;
  auto path = dir.path() / "window-state.json";
  auto store = std::make_shared<WindowStateStore>(path, std::nullopt);
  shell_test::FakeWindow window;
  // Records the normal geometry while the window is neither maximized nor minimized; the later
  // steps must not lose it.
  store->capture(window);
  window.maximized = true;
  window.position = {0, 0};
  window.size = {1920, 1080};
  // Closing saves at once: the file is read on the next line without any wait.
  store->on_window_event(window, framework::WindowEvent::CloseRequested, runtime);
  // The flag comes from the window as it is now, the place and size from the earlier capture.
  EXPECT_EQ(read_file(path), R"({"x":100,"y":50,"width":1440,"height":900,"maximized":true})");

  // A minimized window may report a place far off every screen. The whole capture is dropped, so
  // even the maximized flag stays true although the window now says otherwise.
  window.maximized = false;
  window.minimized = true;
  window.position = {-32000, -32000};
  store->capture(window);
  EXPECT_EQ(store->geometry(), (WindowGeometry{100, 50, 1440, 900, true}));

  // Only the window labelled "main" is tracked; an event of any other leaves the store alone.
  shell_test::FakeWindow other("settings");
  store->on_window_event(other, framework::WindowEvent::Moved, runtime);
  // Zero also shows that neither the direct captures nor the close above raised the count.
  EXPECT_EQ(store->change_count(), 0u);
}

// The window manager configures the maximized place before it marks the window
// maximized: its size first, or its position first, from the second maximize on too.
TEST(WindowStateStore, EarlyConfiguresOfTheMaximizedPlaceAreUndone) {
  using namespace std::chrono_literals;
  // One report of the window; at is its offset from a common start and is passed to capture as the
  // time, so no case has to sleep.
  struct Step {
    framework::PhysicalPosition position;
    framework::PhysicalSize size;
    bool maximized;
    std::chrono::milliseconds at;
  };
  // What the store should hold after a maximize: the flag set, with the place and size from before
  // it.
  const WindowGeometry normal{300, 200, 640, 480, true};
  struct Case {
    const char* name;
    std::vector<Step> steps;
    WindowGeometry expected;
  };
  // In "size first" the report at 40 ms looks like an ordinary resize to 1920 by 1061. When the
  // flag comes at 400 ms the store must take that step back and return to 640 by 480 at 300, 200.
  // "Second maximize" runs through this twice, with the real un-maximized place reported again at
  // 3000 ms. In the last case 9000 ms lie between the two reports, so the first counts as the
  // user's choice.
  const Case cases[] = {
      {"size first",
       {{{300, 200}, {640, 480}, false, 0ms}, {{300, 200}, {1920, 1061}, false, 40ms}, {{0, 0}, {1920, 1061}, true, 400ms}},
       normal},
      {"position first",
       {{{300, 200}, {640, 480}, false, 0ms}, {{-1, -1}, {640, 480}, false, 40ms}, {{-1, -1}, {1920, 1061}, true, 90ms}},
       normal},
      {"second maximize",
       {{{300, 200}, {640, 480}, false, 0ms},
        {{-1, -1}, {640, 480}, false, 40ms},
        {{-1, -1}, {1920, 1061}, true, 90ms},
        {{300, 200}, {640, 480}, false, 3000ms},
        {{300, 200}, {1920, 1061}, false, 3040ms},
        {{-1, -1}, {1920, 1061}, true, 3100ms}},
       normal},
      // A place the user chose long before is the last normal geometry, even where the
      // maximized window lies at the same corner.
      {"corner chosen earlier",
       {{{0, 0}, {640, 480}, false, 0ms}, {{0, 0}, {1920, 1061}, true, 9000ms}},
       WindowGeometry{0, 0, 640, 480, true}},
  };
  // Each case gets a new store, so no history carries over from the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto store = std::make_shared<WindowStateStore>("/nonexistent/window-state.json", std::nullopt);
    shell_test::FakeWindow window;
    const auto start = std::chrono::steady_clock::now();
    for (const auto& step : c.steps) {
      window.position = step.position;
      window.size = step.size;
      window.maximized = step.maximized;
      store->capture(window, start + step.at);
    }
    EXPECT_EQ(store->geometry(), c.expected);
  }
  // After a restart the loaded geometry is the floor.
  auto store = std::make_shared<WindowStateStore>("/nonexistent/window-state.json", normal);
  shell_test::FakeWindow window;
  // The first capture already shows the grown size without the flag, and no earlier normal one
  // exists in this run. Once the flag is set, the loaded 640 by 480 must come back instead of 1920
  // by 1061.
  window.position = {300, 200};
  window.size = {1920, 1061};
  store->capture(window);
  window.position = {0, 0};
  window.maximized = true;
  store->capture(window);
  EXPECT_EQ(store->geometry(), normal);
}

TEST(WindowStateStore, SaveFailureKeepsGeometry) {
  TempDir dir;
  // A plain file stands where the folder should be, so the path cannot be created, whatever rights
  // the test runs with.
  std::ofstream(dir.path() / "blocker") << "x";
  WindowStateStore store(dir.path() / "blocker" / "window-state.json", WindowGeometry{1, 2, 800, 600, false});
  EXPECT_FALSE(store.save());
  // The geometry stays in memory after the failed write, so a later save still has something to
  // write.
  EXPECT_TRUE(store.geometry());
}

// Eight threads save 50 times each through one store. All 400 saves must succeed, and the file
// must hold one whole text, neither mixed nor cut off.
TEST(WindowStateStore, ConcurrentSavesLeaveOneCompleteFile) {
  TempDir dir;
  auto path = dir.path() / "window-state.json";
  WindowStateStore store(path, WindowGeometry{1, 2, 800, 600, false});
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int k = 0; k < 50; ++k) EXPECT_TRUE(store.save());
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(read_file(path), R"({"x":1,"y":2,"width":800,"height":600,"maximized":false})");
}

// Decides by the centre of the saved window, so one that hangs partly off a screen is still put
// back.
TEST(WindowStateStore, RestoreOnlyWhereAMonitorShowsTheCentre) {
  struct Case {
    WindowGeometry saved;
    bool restored;
    // What restore returns: true only when the place was used and the saved window was maximized.
    bool reported;
  };
  // The centre is x plus half the width. 1519 + 400 = 1919 is the last column of a monitor 1920
  // wide, and 1520 + 400 = 1920 is already outside it. -1500 + 400 = -1100 falls on the left
  // monitor, while 3000 + 400 = 3400 falls on none, so the maximized flag is not reported there
  // either.
  const Case cases[] = {
      {{100, 100, 800, 600, true}, true, true},
      {{-1500, 100, 800, 600, false}, true, false},   // on the left monitor
      {{3000, 100, 800, 600, true}, false, false},    // monitor disconnected
      {{1520, 100, 800, 600, false}, false, false},   // centre x = 1920: just off
      {{1519, 100, 800, 600, false}, true, false},    // centre x = 1919
  };
  for (const auto& c : cases) {
    shell_test::FakeWindow window;
    window.monitor_list = {{0, 0, 1920, 1080}, {-1920, 0, 1920, 1080}};
    EXPECT_EQ(WindowStateStore::restore(window, c.saved), c.reported);
    EXPECT_EQ(window.position.x == c.saved.x, c.restored) << c.saved.x;
  }
}

// Two ways lead to a visible window: the fallback, for an interface that has not reported, and
// show_main_window, which is that report. Both share the flags, so the wish to start maximized is
// used up by whichever comes first.
TEST(MainWindowFlags, OnlyTheFirstShowingMaximizes) {
  framework::AppHandle app;
  app.manage(std::make_shared<shell::MainWindowFlags>());
  auto windows = std::make_shared<framework::Windows>();
  auto window = std::make_shared<shell_test::FakeWindow>();
  // The fake starts visible, so it is hidden here to stand for a window before its first showing.
  window->visible = false;
  windows->add(window);
  app.manage(windows);
  app.state<shell::MainWindowFlags>().set_start_maximized();

  shell::reveal_if_not_ready(app);  // the fallback, interface silent
  EXPECT_EQ(window->shows, 1);
  EXPECT_EQ(window->maximizes, 1);
  // Both calls show the window again, which makes three shows with the fallback's one, but neither
  // maximizes it a second time.
  ASSERT_TRUE(shell::show_main_window(app).ok());
  ASSERT_TRUE(shell::show_main_window(app).ok());
  EXPECT_EQ(window->shows, 3);
  EXPECT_EQ(window->maximizes, 1);
  // Two, not three: the fallback shows the window without taking the focus.
  EXPECT_EQ(window->focuses, 2);

  // The window is hidden again, so only the ready mark from show_main_window can hold the fallback
  // back.
  window->visible = false;
  shell::reveal_if_not_ready(app);  // ready now: the fallback does nothing
  EXPECT_EQ(window->shows, 3);

  // The window's own error text must reach the caller unchanged.
  window->fail_show = true;
  auto failed = shell::show_main_window(app);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "show failed");
}

}  // namespace
