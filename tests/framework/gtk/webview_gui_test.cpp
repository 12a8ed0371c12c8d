// The bridge in a real WebKitGTK view: a test page invokes commands with JSON and raw
// bodies, receives channel messages and events in order, is refused without the
// bridge's key, runs under the packed content security policy, and samples the
// screen under its own window.
#include <array>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "base/io/anonymous_file.h"
#include "framework/core/app_handle.h"
#include "framework/core/channel.h"
#include "framework/gtk/main_thread.h"
#include "framework/gtk/off_main.h"
#include "framework/gtk/serial_executor.h"
#include "framework/gtk/support/page_reports.h"
#include "framework/gtk/webview_window.h"
#include "ipc/dispatcher.h"
#include "shell/commands/shell_commands.h"
#include "shell/config/content_security_policy.h"

namespace bridge_test {
const framework::gtk::AssetTable& test_page();
}

namespace {

using Json = nlohmann::ordered_json;
constexpr guint kRunTimeoutMs = 90000;

// Removes a window's data folder. WebKit's own processes outlive the window a little
// and may still write their caches there, so a folder that is not empty yet is left
// behind: clearing a temporary folder is not what these tests check.
void remove_data_dir(const std::filesystem::path& data) {
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
}

std::shared_ptr<ipc::CommandTable> test_table(gui_test::PageReports& reports) {
  auto table = std::make_shared<ipc::CommandTable>();
  shell::register_commands(*table);
  table->add("echo", ipc::ExecMode::Sync, [](ipc::Call& call) -> ipc::CommandResult {
    TRY_ASSIGN(auto value, call.json_arg("value"));
    return ipc::CommandOutput(std::move(value));
  });
  table->add("echo_raw", ipc::ExecMode::Async, [](ipc::Call& call) -> ipc::CommandResult {
    if (!call.raw_body()) return base::Err(ipc::invoke_error_from_string("expected raw body"));
    return ipc::CommandOutput(*call.raw_body());
  });
  table->add("echo_header", ipc::ExecMode::Sync, [](ipc::Call& call) -> ipc::CommandResult {
    auto h = call.header("x-name");
    return ipc::CommandOutput(h ? Json(std::string(*h)) : Json(nullptr));
  });
  table->add_deferred("stream", ipc::ExecMode::Async, [](ipc::Call& call, framework::InvokeResolver resolver) {
    auto channel = call.channel_arg("onEvent");
    auto count = call.i64_arg("count");
    if (!channel.ok()) return std::move(resolver).reject(channel.error().dump());
    if (!count.ok()) return std::move(resolver).reject(count.error().dump());
    call.app().runtime().spawn_blocking([ch = *channel, n = *count, resolver = std::move(resolver)]() mutable {
      for (std::int64_t i = 0; i < n; ++i) ch.send(Json{{"i", i}});
      std::move(resolver).resolve_json(nullptr);
    });
  });
  // The bytes back as a byte list answer, and whether they arrived spooled to a file.
  table->add_deferred("echo_bytes", ipc::ExecMode::Async, [](ipc::Call& call, framework::InvokeResolver resolver) {
    auto source = call.byte_source_arg("bytes");
    if (!source.ok()) return std::move(resolver).reject(source.error().dump());
    if (!source->spooled) return std::move(resolver).reject_text("the list was not spooled");
    auto bytes = call.bytes_arg("bytes");
    if (!bytes.ok()) return std::move(resolver).reject(bytes.error().dump());
    std::move(resolver).resolve({framework::InvokeResponseBody::ByteList{std::move(*bytes)}});
  });
  // The bytes back as the whole of a nameless file.
  table->add("echo_file", ipc::ExecMode::Async, [](ipc::Call& call) -> ipc::CommandResult {
    TRY_ASSIGN(auto bytes, call.bytes_arg("bytes"));
    auto file = base::io::AnonymousFile::create(std::filesystem::temp_directory_path());
    if (!file.ok() || !file->append(bytes).ok()) return base::Err(ipc::invoke_error_from_string("no file"));
    auto shared = std::make_shared<const base::io::AnonymousFile>(std::move(file).value());
    return ipc::CommandOutput(framework::InvokeResponseBody::File{std::move(shared), bytes.size()});
  });
  table->add("emit_ping", ipc::ExecMode::Sync, [](ipc::Call& call) -> ipc::CommandResult {
    call.app().emit("test://ping", Json{{"n", 7}});
    return ipc::CommandOutput();
  });
  gui_test::add_report_command(*table, reports, [](const std::string& name) { return name == "done"; });
  return table;
}

TEST(WebviewGui, PageDrivesTheBridge) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  char tmpl[] = "/tmp/vantrelo-webview-XXXXXX";
  std::filesystem::path data = ::mkdtemp(tmpl);

  gui_test::PageReports reports;
  framework::AppHandle app;
  shell::register_states(app);
  ipc::Dispatcher dispatcher(app, test_table(reports));
  framework::gtk::SerialExecutor commands;

  framework::gtk::WebviewWindowOptions o;
  o.assets = &bridge_test::test_page();
  o.content_security_policy = shell::content_security_policy(shell::built_in_config(), o.assets->script_hashes);
  o.data_dir = data;
  o.width = 800;
  o.height = 600;
  o.min_width = 400;
  o.min_height = 300;
  o.console_to_stdout = true;
  o.invoke = [&dispatcher](framework::InvokeMessage m, framework::InvokeResolver r) {
    dispatcher.invoke(std::move(m), std::move(r));
  };
  auto window = framework::gtk::WebviewWindow::create(std::move(o), commands);
  auto windows = std::make_shared<framework::Windows>();
  windows->add(window);
  app.manage(windows);
  app.add_webview(window);
  // The top-left corner of the screen: the desktop program's GUI tests, which may run
  // beside this one, open centred windows that must not cover the sampled strips.
  ASSERT_TRUE(window->set_outer_position({0, 0}).ok());
  ASSERT_TRUE(window->show().ok());

  const bool finished = gui_test::run_main_loop(kRunTimeoutMs);
  commands.stop();
  app.shutdown();
  window->close();
  remove_data_dir(data);

  ASSERT_TRUE(finished) << "the page did not finish";
  gui_test::expect_reports_passed(
      reports,
      {"json", "raw", "header", "bytelist", "bytelist_fault", "file", "channel", "event", "unknown", "deep", "refused",
       "csp", "sample"},
      {"failure"});
}

}  // namespace

namespace {

// Runs the main loop until `done` is set or the timeout passes; true when it was set.
bool run_loop_until(const bool& done, guint timeout_ms) {
  bool timed_out = false;
  guint timer = g_timeout_add(timeout_ms, [](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, &timed_out);
  if (!done) gtk_main();
  if (!timed_out) g_source_remove(timer);
  return done;
}

// Sets `flag` when the widgets of `window` are destroyed.
void watch_destruction(framework::gtk::WebviewWindow& window, bool& flag) {
  g_signal_connect(window.gtk_window(), "destroy", G_CALLBACK(+[](GtkWidget*, gpointer f) {
    *static_cast<bool*>(f) = true;
  }), &flag);
}

// Runs the loop until `flag` is set, at most 10 s; whether it was.
bool iterate_until(const bool& flag) {
  bool timed_out = false;
  guint timer = g_timeout_add(10000, [](gpointer f) -> gboolean {
    *static_cast<bool*>(f) = true;
    return G_SOURCE_REMOVE;
  }, &timed_out);
  while (!flag && !timed_out) g_main_context_iteration(nullptr, TRUE);
  if (!timed_out) g_source_remove(timer);
  return flag;
}

// Lets go of `window` and runs the loop until its widgets are destroyed: the page's
// calls in flight (on the command thread and the worker pool) hold the window too, and
// the last of them hands its destruction to this thread's loop. True once destroyed.
bool destroy_window(std::shared_ptr<framework::gtk::WebviewWindow>& window) {
  bool destroyed = false;
  watch_destruction(*window, destroyed);
  window.reset();
  return iterate_until(destroyed);
}

// A small window of the test page that sets `shown` and leaves the loop once shown.
framework::gtk::WebviewWindowOptions small_window_options(const std::filesystem::path& data, bool& shown) {
  framework::gtk::WebviewWindowOptions o;
  o.assets = &bridge_test::test_page();
  o.data_dir = data;
  o.width = 400;
  o.height = 300;
  o.min_width = 200;
  o.min_height = 150;
  o.on_shown = [&shown] {
    shown = true;
    gtk_main_quit();
  };
  return o;
}

std::size_t toplevel_count() {
  GList* list = gtk_window_list_toplevels();
  std::size_t n = g_list_length(list);
  g_list_free(list);
  return n;
}

TEST(WebviewGui, WindowsMadeAndDestroyedInTurnAfterTheirLoopsEnded) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  char tmpl[] = "/tmp/vantrelo-webview-XXXXXX";
  std::filesystem::path data = ::mkdtemp(tmpl);
  framework::gtk::SerialExecutor commands;
  const std::size_t before = toplevel_count();
  for (int round = 0; round < 2; ++round) {
    bool shown = false;
    auto o = small_window_options(data, shown);
    // Events of every kind reach the handlers while the window lives.
    o.on_window_event = [](framework::Window&, framework::WindowEvent) {};
    auto window = framework::gtk::WebviewWindow::create(std::move(o), commands);
    ASSERT_TRUE(window->show().ok());
    ASSERT_TRUE(run_loop_until(shown, 30000)) << "round " << round;
    // The loop has returned: the destructor still takes the widgets and their handlers.
    ASSERT_TRUE(destroy_window(window)) << "round " << round;
    EXPECT_EQ(toplevel_count(), before) << "round " << round;
  }
  // A further loop turn finds nothing that points at a freed window.
  bool idle = false;
  g_timeout_add(200, [](gpointer flag) -> gboolean {
    *static_cast<bool*>(flag) = true;
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }, &idle);
  EXPECT_TRUE(run_loop_until(idle, 5000));
  commands.stop();
  remove_data_dir(data);
}

// The screen's pixel at the middle of `widget`'s window.
std::array<int, 3> pixel_at_middle(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  gdk_display_sync(gdk_window_get_display(window));
  int x = 0, y = 0;
  gdk_window_get_origin(window, &x, &y);
  x += gdk_window_get_width(window) / 2;
  y += gdk_window_get_height(window) / 2;
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
  if (!pixbuf) return {-1, -1, -1};
  const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
  std::array<int, 3> rgb{p[0], p[1], p[2]};
  g_object_unref(pixbuf);
  return rgb;
}

// Until the view draws its first frame the window shows the backdrop, not the theme's
// background: sampled at the first paint after the window is mapped.
TEST(WebviewGui, TheWindowShowsTheBackdropBeforeThePageDraws) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  char tmpl[] = "/tmp/vantrelo-webview-XXXXXX";
  std::filesystem::path data = ::mkdtemp(tmpl);
  framework::gtk::SerialExecutor commands;
  struct Sampling {
    std::shared_ptr<framework::gtk::WebviewWindow> window;
    gulong handler = 0;
    std::optional<std::array<int, 3>> rgb;
  } sampling;
  bool shown = false;
  auto o = small_window_options(data, shown);
  o.on_shown = [&sampling] {
    GdkFrameClock* clock = gtk_widget_get_frame_clock(sampling.window->gtk_window());
    sampling.handler = g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock* c, gpointer p) {
      auto* s = static_cast<Sampling*>(p);
      g_signal_handler_disconnect(c, s->handler);
      s->rgb = pixel_at_middle(s->window->gtk_window());
      gtk_main_quit();
    }), &sampling);
  };
  sampling.window = framework::gtk::WebviewWindow::create(std::move(o), commands);
  // Clear of the windows other GUI tests may open beside this one: the bridge test's at
  // the top-left corner, the desktop program's centred.
  ASSERT_TRUE(sampling.window->set_outer_position({0, 720}).ok());
  ASSERT_TRUE(sampling.window->show().ok());
  bool painted = false;  // the loop ends at the first paint, or after the time limit
  run_loop_until(painted, 30000);
  ASSERT_TRUE(sampling.rgb) << "the window was not painted";
  // The test page is white: it may already show, never the theme's grey.
  const std::array<int, 3> backdrop{13, 13, 13}, page{255, 255, 255};
  EXPECT_TRUE(*sampling.rgb == backdrop || *sampling.rgb == page)
      << (*sampling.rgb)[0] << "," << (*sampling.rgb)[1] << "," << (*sampling.rgb)[2];
  EXPECT_TRUE(destroy_window(sampling.window));
  commands.stop();
  remove_data_dir(data);
}

// An icon image that loads gives the window its icon at every size; one that does not
// leaves it without one and says why, so that the program can log it.
TEST(WebviewGui, AWindowIconThatDoesNotLoadIsReportedWithItsReason) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  char tmpl[] = "/tmp/vantrelo-webview-XXXXXX";
  std::filesystem::path data = ::mkdtemp(tmpl);
  framework::gtk::SerialExecutor commands;
  struct Case {
    std::string image;
    bool loads;
  } cases[] = {
      {R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8"><rect width="8" height="8"/></svg>)", true},
      {"not an image at all", false},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\"><rect", false},  // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image);
    bool shown = false;
    std::optional<std::string> failure;
    auto o = small_window_options(data, shown);
    o.icon_image = c.image;
    o.on_icon_failed = [&failure](std::string_view why) { failure = std::string(why); };
    auto window = framework::gtk::WebviewWindow::create(std::move(o), commands);
    GList* icons = gtk_window_get_icon_list(GTK_WINDOW(window->gtk_window()));
    EXPECT_EQ(g_list_length(icons), c.loads ? 7u : 0u);
    g_list_free(icons);
    EXPECT_EQ(failure.has_value(), !c.loads);
    EXPECT_FALSE(failure.value_or("x").empty());
    EXPECT_TRUE(destroy_window(window));
  }
  commands.stop();
  remove_data_dir(data);
}

TEST(WebviewGui, BackgroundWorkRunsOffTheMainThreadAndAnswersOnIt) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  bool worked_on_main = true;
  bool done_on_main = false;
  bool done = false;
  // The loop must be running for the main thread to own its context.
  g_idle_add([](gpointer p) -> gboolean {
    std::unique_ptr<std::tuple<bool*, bool*, bool*>> flags(static_cast<std::tuple<bool*, bool*, bool*>*>(p));
    framework::gtk::run_off_main(
        [w = std::get<0>(*flags)] { *w = framework::gtk::on_main_thread(); },
        [d = std::get<1>(*flags), all = std::get<2>(*flags)] {
          *d = framework::gtk::on_main_thread();
          *all = true;
          gtk_main_quit();
        });
    return G_SOURCE_REMOVE;
  }, new std::tuple<bool*, bool*, bool*>(&worked_on_main, &done_on_main, &done));
  EXPECT_TRUE(run_loop_until(done, 10000));
  EXPECT_FALSE(worked_on_main);
  EXPECT_TRUE(done_on_main);
}

// Work posted from another thread while the main thread is between loops waits for
// the next loop: it never runs on the thread that posted it.
TEST(WebviewGui, WorkPostedBetweenLoopsRunsOnTheMainThreadAtItsNextLoop) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  const std::thread::id main_thread = std::this_thread::get_id();
  bool ran = false;
  std::thread::id ran_on;
  std::thread poster([&] {
    framework::gtk::post_to_main([&] {
      ran = true;
      ran_on = std::this_thread::get_id();
      if (gtk_main_level() > 0) gtk_main_quit();
    });
  });
  poster.join();
  EXPECT_FALSE(ran) << "ran before any loop, on the posting thread";
  ASSERT_TRUE(ran || run_loop_until(ran, 10000)) << "never ran";
  EXPECT_EQ(ran_on, main_thread);
}

// A window whose last owner is another thread, while the main thread is between
// loops, is destroyed on the main thread at its next loop (WebKit aborts when its
// view is destroyed anywhere else).
TEST(WebviewGui, AWindowLastHeldOffTheMainThreadIsDestroyedOnIt) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  char tmpl[] = "/tmp/vantrelo-webview-XXXXXX";
  std::filesystem::path data = ::mkdtemp(tmpl);
  framework::gtk::SerialExecutor commands;
  const std::size_t before = toplevel_count();
  bool shown = false;
  auto window = framework::gtk::WebviewWindow::create(small_window_options(data, shown), commands);
  ASSERT_TRUE(window->show().ok());
  ASSERT_TRUE(run_loop_until(shown, 30000));
  bool destroyed = false;
  watch_destruction(*window, destroyed);
  std::thread last_owner([held = std::move(window)]() mutable { held.reset(); });
  last_owner.join();
  EXPECT_FALSE(destroyed) << "destroyed on the thread that let go";
  EXPECT_EQ(toplevel_count(), before + 1);
  // Calls of the page in flight may hold it a little longer: the last of them hands
  // it to this loop as well.
  EXPECT_TRUE(iterate_until(destroyed)) << "not destroyed at the loop's next turns";
  EXPECT_EQ(toplevel_count(), before);
  commands.stop();
  remove_data_dir(data);
}

// A sender that asks for room before each message cannot queue more than the channel's
// bound ahead of the page: it waits, and goes on as the page runs what it was sent.
TEST(WebviewGui, AFullChannelHoldsItsSenderUntilThePageHasRunItsMessages) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  char tmpl[] = "/tmp/vantrelo-webview-XXXXXX";
  std::filesystem::path data = ::mkdtemp(tmpl);
  framework::gtk::SerialExecutor commands;
  bool shown = false;
  auto window = framework::gtk::WebviewWindow::create(small_window_options(data, shown), commands);
  ASSERT_TRUE(window->show().ok());
  ASSERT_TRUE(run_loop_until(shown, 30000));

  constexpr std::size_t kMessages = 96;  // 64 KiB each: 6 MiB in all, past the bound
  const std::string text(64 * 1024, 'x');
  framework::Channel channel(77, window);
  // Set at the sender's first wait, or (false) once it sent everything without one.
  std::promise<bool> first_wait;
  bool sent = false;
  std::thread sender([&] {
    bool held = false;
    for (std::size_t i = 0; i < kMessages; ++i) {
      if (!channel.has_room()) {
        if (!std::exchange(held, true)) first_wait.set_value(true);
        std::promise<void> room;
        channel.when_room([&room] { room.set_value(); });
        room.get_future().wait();
      }
      channel.send(Json{{"i", i}, {"text", text}});
    }
    if (!held) first_wait.set_value(false);
    g_idle_add([](gpointer flag) -> gboolean {
      *static_cast<bool*>(flag) = true;
      gtk_main_quit();
      return G_SOURCE_REMOVE;
    }, &sent);
  });
  // The loop stays still until the sender has filled the channel or sent it all: the
  // page runs no message meanwhile, so a bounded queue makes the sender wait however
  // the machine schedules the two threads (a page that kept pace would never fill it).
  const bool waited = first_wait.get_future().get();
  const bool finished = run_loop_until(sent, 60000);
  if (!finished) window->close();  // releases a waiting sender
  sender.join();
  EXPECT_TRUE(finished) << "the sender was not let go on";
  EXPECT_TRUE(waited) << "the sender never waited: the queue is unbounded";
  EXPECT_TRUE(destroy_window(window));
  commands.stop();
  remove_data_dir(data);
}

}  // namespace
