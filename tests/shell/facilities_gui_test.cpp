// The facilities through real windows: the page in "main" resizes its window, reaches
// an HTTPS loopback server and plain HTTP on the local machine, opens a mail link and
// loads a frame its security policy admits; the same page in "second" is refused the
// window calls; neither gets a command that is not in the table; the bridge stays out
// of a document that is not the packed interface; and a tray item registers with a
// StatusNotifierWatcher that appears after it was made.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/core/app_handle.h"
#include "framework/support/fake_webview.h"
#include "framework/core/permissions.h"
#include "framework/gtk/serial_executor.h"
#include "framework/gtk/support/page_reports.h"
#include "framework/gtk/webview_window.h"
#include "ipc/dispatcher.h"
#include "shell/startup/navigation_policy.h"
#include "shell/commands/shell_commands.h"
#include "shell/config/app_config.h"
#include "shell/facilities/facilities.h"
#include "shell/loopback_http_server.h"

extern char** environ;

namespace facility_test {
const framework::gtk::AssetTable& facility_page();
}

namespace {

using Json = nlohmann::ordered_json;
constexpr guint kRunTimeoutMs = 90000;

// Starts a program, its standard output into the file `out` when one is named.
pid_t spawn(std::vector<std::string> args, const std::string& out = "") {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!out.empty()) posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

// The port in the whole line "ACCEPT host:port" that openssl s_server writes once it
// listens; 0 when the server ends first or writes none in a time far beyond what a
// loaded machine needs.
int listening_port(const std::filesystem::path& out, pid_t& pid) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::ifstream in(out);
    std::string line;
    // A line cut by the end of the file may still be being written.
    while (std::getline(in, line) && !in.eof()) {
      if (line.starts_with("ACCEPT ")) return std::stoi(line.substr(line.rfind(':') + 1));
    }
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return 0;
}

// An HTTPS server on 127.0.0.1 with a fresh self-signed certificate.
struct HttpsServer {
  std::filesystem::path dir;
  int port = 0;
  pid_t pid = -1;
  explicit HttpsServer(const std::filesystem::path& folder) : dir(folder) {
    auto cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    pid_t made = spawn({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
    int status = 0;
    if (made < 0 || ::waitpid(made, &status, 0) < 0 || status != 0) return;
    // The server takes a port of the system's choosing and names it: a port found free
    // beforehand may be taken by another test's socket before the server binds it.
    const auto out = (dir / "s_server.out").string();
    pid = spawn({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert, "-key", key, "-www"}, out);
    if (pid > 0) port = listening_port(out, pid);
  }
  ~HttpsServer() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
  std::string cert() const { return (dir / "cert.pem").string(); }
};

// The run ends once both pages ("main" and "second") have reported they are done.
std::shared_ptr<ipc::CommandTable> table_with_report(gui_test::PageReports& reports) {
  auto table = std::make_shared<ipc::CommandTable>();
  shell::register_commands(*table);
  gui_test::add_report_command(*table, reports, [done = 0](const std::string& name) mutable {
    return name.ends_with(":done") && ++done == 2;
  });
  return table;
}

bool run_loop(guint timeout_ms) { return gui_test::run_main_loop(timeout_ms); }

// Main thread: the value of a script's expression in the view, as text.
std::string evaluate(WebKitWebView* view, const char* script) {
  struct Out {
    std::string text = "(no answer)";
  } out;
  webkit_web_view_evaluate_javascript(
      view, script, -1, nullptr, nullptr, nullptr,
      [](GObject* object, GAsyncResult* result, gpointer data) {
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, nullptr);
        if (value) {
          char* s = jsc_value_to_string(value);
          static_cast<Out*>(data)->text = s ? s : "";
          g_free(s);
          g_object_unref(value);
        }
        gtk_main_quit();
      },
      &out);
  run_loop(10000);
  return out.text;
}

TEST(FacilitiesGui, GrantsScopesAndTheTableThroughRealWindows) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  char tmpl[] = "/tmp/vantrelo-facilities-XXXXXX";
  std::filesystem::path data = ::mkdtemp(tmpl);
  HttpsServer https(data);
  ASSERT_GT(https.pid, 0) << "openssl could not start the HTTPS server";
  ASSERT_GT(https.port, 0) << "openssl did not say which port it listens on";
  shell_test::LoopbackHttpServer http([](const std::string&) { return shell_test::http_response(200, "plain"); });

  gui_test::PageReports reports;
  framework::AppHandle app;
  shell::register_states(app);
  ipc::Dispatcher dispatcher(app, table_with_report(reports));
  framework::FacilityRouter router(app);
  std::mutex opened_mutex;
  std::vector<std::string> opened;
  shell::facilities::FacilitySettings settings{{data / "local", data / "roaming"}, {}, {}};
  settings.http.extra_ca_file = https.cert();
  settings.opener.open_uri = [&](const std::string& uri) -> base::Result<void, std::string> {
    std::lock_guard lock(opened_mutex);
    opened.push_back(uri);
    return base::Ok();
  };
  settings.opener.show_item = [](const std::string&) -> base::Result<void, std::string> { return base::Ok(); };
  shell::facilities::register_facilities(app, router, std::move(settings));
  framework::gtk::SerialExecutor commands;

  auto config = shell::built_in_config();
  auto origins = shell::allowed_navigation_origins("vantrelo-app://localhost");
  auto make = [&](const std::string& label, int x) {
    framework::gtk::WebviewWindowOptions o;
    o.label = label;
    o.assets = &facility_test::facility_page();
    o.start_path = "/index.html?role=" + label + "&https=" + std::to_string(https.port) +
                   "&http=" + std::to_string(http.port());
    o.data_dir = data / label;
    o.width = 400;
    o.height = 300;
    o.min_width = 200;
    o.min_height = 150;
    o.navigation_allowed = [origins](std::string_view url) { return shell::navigation_allowed(url, origins); };
    o.frame_allowed = [frames = config.csp.at("frame-src")](std::string_view url) {
      return shell::frame_allowed(url, frames, "vantrelo-app://localhost");
    };
    o.invoke = [&](framework::InvokeMessage m, framework::InvokeResolver r) {
      if (framework::is_facility_command(m.command)) return router.invoke(std::move(m), std::move(r));
      dispatcher.invoke(std::move(m), std::move(r));
    };
    auto w = framework::gtk::WebviewWindow::create(std::move(o), commands);
    // Off the screen's top-left corner, where the bridge test samples its own window.
    EXPECT_TRUE(w->set_outer_position({x, 0}).ok());
    EXPECT_TRUE(w->show().ok());
    return w;
  };
  auto main_window = make("main", 2000);
  auto second = make("second", 3000);
  auto windows = std::make_shared<framework::Windows>();
  windows->add(main_window);
  windows->add(second);
  app.manage(windows);
  app.add_webview(main_window);
  app.add_webview(second);

  bool finished = run_loop(kRunTimeoutMs);

  // A document that is not the packed interface gets no bridge and no key, even in the
  // top frame of the main window.
  std::string bridge_elsewhere;
  if (finished) {
    webkit_web_view_load_uri(main_window->web_view(), "about:blank");
    g_signal_connect(main_window->web_view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent e, gpointer) {
                       if (e == WEBKIT_LOAD_FINISHED) gtk_main_quit();
                     }),
                     nullptr);
    run_loop(10000);
    bridge_elsewhere = evaluate(main_window->web_view(), "typeof window.__VANTRELO__");
  }
  commands.stop();
  app.shutdown();
  main_window->close();
  second->close();

  ASSERT_TRUE(finished) << "the pages did not finish";
  gui_test::expect_reports_passed(
      reports,
      {"main:set_size", "main:https", "main:http_loopback", "main:http_other", "main:opener_mailto", "main:opener_file",
       "main:missing", "main:get_config", "main:os", "main:menu", "main:iframe", "second:set_size", "second:missing",
       "second:get_config"},
      {"main:failure", "second:failure"});
  EXPECT_EQ(opened, std::vector<std::string>{"mailto:someone@example.com"});
  EXPECT_EQ(bridge_elsewhere, "undefined");
  std::error_code removed;
  std::filesystem::remove_all(data, removed);
  EXPECT_FALSE(removed) << "the data folder " << data << " could not be removed: " << removed.message();
}

// A StatusNotifierWatcher of the test's own on the session bus.
struct Watcher {
  std::vector<std::string> registered;
  guint owner = 0;
  guint object = 0;
  GDBusNodeInfo* info = nullptr;
};

constexpr const char* kWatcherXml = R"(<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface></node>)";

void start_watcher(Watcher& w) {
  w.info = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  w.owner = g_bus_own_name(
      G_BUS_TYPE_SESSION, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection* bus, const gchar*, gpointer data) {
        auto* w = static_cast<Watcher*>(data);
        static const GDBusInterfaceVTable kVtable = {
            [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
               GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
              auto* w = static_cast<Watcher*>(data);
              if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
                const gchar* item = nullptr;
                g_variant_get(params, "(&s)", &item);
                w->registered.push_back(std::string(sender) + " " + (item ? item : ""));
                gtk_main_quit();
              }
              g_dbus_method_invocation_return_value(invocation, nullptr);
            },
            [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
               gpointer) -> GVariant* {
              if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
              if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
              return g_variant_new_strv(nullptr, 0);
            },
            nullptr, {}};
        w->object = g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", w->info->interfaces[0], &kVtable,
                                                      w, nullptr, nullptr);
      },
      nullptr, nullptr, &w, nullptr);
}

TEST(FacilitiesGui, TrayItemAnswersWithoutAHostAndRegistersWhenOneAppears) {
  if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "no session bus";
  framework::AppHandle app;
  shell::register_states(app);
  framework::FacilityRouter router(app);
  shell::facilities::register_facilities(app, router, {});

  struct Sink : framework::ReplySink {
    bool ok = false;
    std::string text;
    void resolve(framework::InvokeResponseBody body) override {
      ok = true;
      text = std::get<framework::InvokeResponseBody::Json>(body.value).text;
    }
    void reject(std::string e) override { text = std::move(e); }
  };
  auto sink = std::make_shared<Sink>();
  framework::InvokeMessage m;
  m.webview = std::make_shared<framework::FakeWebview>();
  m.command = "plugin:tray|new";
  m.local = true;
  m.body = Json{{"options", {{"id", "research"}, {"title", "Vantrelo"}, {"tooltip", "ready"}}}};
  // No watcher runs yet: the call still answers.
  router.invoke(std::move(m), framework::InvokeResolver(sink));
  ASSERT_TRUE(sink->ok) << sink->text;
  EXPECT_EQ(Json::parse(sink->text)[1], "research");

  Watcher watcher;
  start_watcher(watcher);
  run_loop(20000);
  ASSERT_EQ(watcher.registered.size(), 1u) << "the item did not register with the watcher";

  m = framework::InvokeMessage();
  auto removed = std::make_shared<Sink>();
  m.webview = std::make_shared<framework::FakeWebview>();
  m.command = "plugin:tray|remove_by_id";
  m.local = true;
  m.body = Json{{"id", "research"}};
  router.invoke(std::move(m), framework::InvokeResolver(removed));
  EXPECT_TRUE(removed->ok) << removed->text;
  app.shutdown();
  g_bus_unown_name(watcher.owner);
  g_dbus_node_info_unref(watcher.info);
  // Lets the indicator's pending bus work finish before the loop goes.
  for (int i = 0; i < 100 && g_main_context_pending(nullptr); ++i) g_main_context_iteration(nullptr, FALSE);
}

}  // namespace
