// WebviewWindow: one GTK window with its WebKitGTK view, serving the packed interface
// on its own secure scheme and carrying commands on the `ipc` scheme.
//
// Commands are accepted only from the window that was built to accept them, only
// when its top frame shows the packed interface's origin, and only with the invoke
// key that the bridge script holds in the top frame; anything else is refused with
// kCommandRefused. Accepted calls run on the serial command executor; answers,
// channel messages and events go back to the page on the main thread, in order.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "framework/core/invoke.h"
#include "framework/core/webview.h"
#include "framework/core/window.h"
#include "framework/gtk/asset_table.h"
#include "framework/gtk/serial_executor.h"

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAccelGroup GtkAccelGroup;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace framework::gtk {

inline constexpr std::string_view kCommandRefused =
    "commands are accepted only from the packed interface in the main window";
// Largest request body a command call may carry.
inline constexpr std::size_t kMaxRequestBodyBytes = 512u * 1024u * 1024u;

struct WebviewWindowOptions {
  std::string label = "main";
  std::string title = "Vantrelo";
  int width = 1440;
  int height = 900;
  int min_width = 1024;
  int min_height = 640;
  // The packed interface is served as "<scheme>://localhost/...".
  std::string app_scheme = "vantrelo-app";
  std::string start_path = "/index.html";
  const AssetTable* assets = nullptr;
  // Sent as Content-Security-Policy with every HTML page.
  std::string content_security_policy;
  bool accept_commands = true;
  // Called on the serial command thread for each accepted call.
  std::function<void(InvokeMessage, InvokeResolver)> invoke;
  // Before each navigation of the view's top frame: allow or refuse.
  std::function<bool(std::string_view url)> navigation_allowed;
  // Frames the page's security policy admits (its frame-src). WebKit does not say
  // which frame a navigation is for: a URL that only this admits is let through,
  // unless the top frame reported the click on its link or the navigation opens a
  // window, and the top frame's load of it is stopped before anything replaces the
  // page.
  std::function<bool(std::string_view url)> frame_allowed;
  // A refused navigation the user started (a link click): hand it to the system.
  std::function<void(std::string_view url)> open_external;
  // Main thread: moves, resizes, close requests, destruction.
  std::function<void(framework::Window&, framework::WindowEvent)> on_window_event;
  // Main thread: the window became visible on screen.
  std::function<void()> on_shown;
  // Main thread: the page's web process ended (`reason`: "crashed", "exceeded the
  // memory limit", "ended on request"). `reloading`: the window loads its start page
  // again right after, as it does unless the page was reloaded kMaxReloadsPerMinute
  // times within the last minute; then the window shows that the interface stopped,
  // with a button (and the keys F5 and Ctrl+R) that loads it again.
  std::function<void(std::string_view reason, bool reloading)> on_web_process_terminated;
  // Main thread: the user asked the stopped interface to load again.
  std::function<void()> on_reload_requested;
  std::filesystem::path data_dir;
  // The window's icon: an image file's bytes that GdkPixbuf reads (SVG included);
  // empty: none.
  std::string icon_image;
  // Main thread, while the window is built: `icon_image` gave no icon, and why.
  std::function<void(std::string_view why)> on_icon_failed;
  // The window, its containers and the view: what shows until the page draws.
  std::array<double, 4> background{13 / 255.0, 13 / 255.0, 13 / 255.0, 1.0};
  bool console_to_stdout = false;
};

class WebviewWindow : public framework::Window,
                      public framework::Webview,
                      public std::enable_shared_from_this<WebviewWindow> {
 public:
  // Main thread. The window is built hidden and starts loading the start page.
  static std::shared_ptr<WebviewWindow> create(WebviewWindowOptions options, SerialExecutor& commands);
  ~WebviewWindow() override;

  std::string app_origin() const { return options_.app_scheme + "://localhost"; }

  // framework::Webview
  std::string label() const override { return options_.label; }
  std::string window_label() const override { return options_.label; }
  void deliver_channel_message(std::uint32_t id, std::string json) override;
  void deliver_event(std::string_view event, std::string json) override;
  bool channel_has_room(std::uint32_t id) override;
  void when_channel_has_room(std::uint32_t id, std::function<void()> resume) override;

  // framework::Window (any thread; forwarded to the main thread)
  Result<bool> is_visible() override;
  Result<bool> is_maximized() override;
  Result<bool> is_minimized() override;
  Result<void> show() override;
  Result<void> hide() override;
  Result<void> maximize() override;
  Result<void> unminimize() override;
  Result<void> set_focus() override;
  Result<framework::PhysicalPosition> outer_position() override;
  Result<framework::PhysicalPosition> inner_position() override;
  Result<framework::PhysicalSize> inner_size() override;
  Result<void> set_inner_size(framework::PhysicalSize size) override;
  Result<void> set_outer_position(framework::PhysicalPosition position) override;
  Result<double> scale_factor() override;
  Result<std::vector<framework::MonitorRect>> monitors() override;
  Result<framework::NativeWindowHandle> native_handle() override;

  // Main thread, while the window exists: the widgets behind it.
  GtkWidget* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  bool destroyed() const { return destroyed_; }
  // Main thread: shows `bar` (a GtkMenuBar) above the view with its accelerators in
  // `keys`, replacing any earlier bar; none removes it.
  void set_menu_bar(GtkWidget* bar, GtkAccelGroup* keys);

  // Main thread: whether the window shows that the interface stopped.
  bool interface_stopped() const;
  // Main thread: loads the start page again in place of the stopped notice (what its
  // button and keys do); nothing while the interface runs.
  void reload_stopped_interface();

  // Main thread: closes the window (as the user would).
  void close();
  // Main thread: closes it at once, without asking the loop: the close request and
  // the destruction are reported as events before this returns.
  void destroy();

  // Main-thread internals used by the signal trampolines.
  void handle_asset_request(WebKitURISchemeRequest* request);
  void handle_ipc_request(WebKitURISchemeRequest* request);
  void handle_configure(int x, int y, int width, int height);
  void handle_state_change();
  void handle_close_request();
  void handle_destroy();
  void handle_mapped();
  void handle_web_process_terminated(std::string_view reason);
  // A key pressed in the window: true when it was the stopped notice's reload key.
  bool handle_key(unsigned keyval, unsigned modifiers);
  // top_level: the navigation opens a new window, so it cannot be a frame's.
  bool handle_navigation(std::string_view url, bool user_gesture, bool top_level);
  bool handle_top_frame_response(std::string_view url);
  // The page has run scripts holding these bytes of these channels.
  void scripts_taken(const std::vector<std::pair<std::uint32_t, std::size_t>>& taken);
  // The top frame's page reported a click on a link that navigates the top frame.
  void handle_top_link(std::string_view url);
  // The top frame started (or was redirected to) loading `url`: false stops it.
  bool handle_top_frame_load(std::string_view url);

 private:
  WebviewWindow(WebviewWindowOptions options, SerialExecutor& commands);
  void build();
  void queue_script(std::string script, std::optional<std::uint32_t> channel = std::nullopt);
  void flush_scripts();
  template <typename T>
  Result<T> on_main(std::function<Result<T>()> f);
  bool take_top_link(std::string_view url);
  void settle_geometry();
  void report_geometry();
  void load_start_page();
  void show_stopped_panel();

  // A window manager may configure a window for its maximized place before it marks it
  // maximized, or mark it normal before it configures it back; under load the two came
  // over 300 ms apart. Moves, resizes and state changes are reported once none has
  // followed for this long.
  static constexpr unsigned kGeometrySettleMs = 400;

  // A reported link click and its navigation follow each other at once; an entry that
  // no navigation took (the page prevented it) must not stand for a later one.
  static constexpr std::int64_t kTopLinkLifetimeUs = 1000000;
  static constexpr std::size_t kMaxTopLinks = 16;

  // A page that takes its web process down at every load is not loaded for ever.
  static constexpr std::size_t kMaxReloadsPerMinute = 3;

  WebviewWindowOptions options_;
  SerialExecutor& commands_;
  std::string invoke_key_;
  GtkWidget* window_ = nullptr;
  GtkWidget* box_ = nullptr;
  GtkWidget* menu_bar_ = nullptr;
  GtkWidget* stopped_panel_ = nullptr;  // in box_, hidden while the interface runs
  GtkWidget* reload_button_ = nullptr;
  GtkAccelGroup* menu_keys_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  int last_x_ = 0, last_y_ = 0, last_width_ = 0, last_height_ = 0;
  bool destroyed_ = false;
  bool moved_pending_ = false, resized_pending_ = false;
  unsigned settle_source_ = 0;
  std::deque<std::pair<std::string, std::int64_t>> top_links_;  // url, monotonic time
  std::string last_gesture_url_;
  std::deque<std::int64_t> reloads_;  // monotonic times of the recent reloads

  // The queue towards the page. Scripts wait in scripts_ until the main loop's next
  // turn, then in the web process until they have run; a channel's bytes count in
  // channel_bytes_ all that time, and its senders wait while they pass the bound.
  struct QueuedScript {
    std::string text;
    std::optional<std::uint32_t> channel;
  };
  void close_channel_queue();
  std::mutex scripts_mutex_;
  std::deque<QueuedScript> scripts_;
  bool flush_posted_ = false;
  bool channels_closed_ = false;
  std::unordered_map<std::uint32_t, std::size_t> channel_bytes_;
  std::unordered_map<std::uint32_t, std::vector<std::function<void()>>> room_waiters_;
};

}  // namespace framework::gtk
