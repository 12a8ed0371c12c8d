#include "framework/gtk/webview_window.h"

#include <cstring>
#include <optional>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <gtk/gtk.h>
#include <sys/random.h>
#include <webkit2/webkit2.h>

#include "framework/gtk/bridge_script.h"
#include "framework/gtk/main_thread.h"

namespace framework::gtk {

namespace {

constexpr std::size_t kInvokeKeyBytes = 32;
constexpr std::size_t kBodyReadChunk = 256 * 1024;

std::string random_key() {
  unsigned char bytes[kInvokeKeyBytes];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::string json_string(std::string_view text) { return to_compact_json(std::string(text)); }

// Finishes a scheme request with a status, a content type and bytes.
void finish(WebKitURISchemeRequest* request, int status, const char* content_type, GBytes* bytes,
            const std::vector<std::pair<std::string, std::string>>& headers) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The header map replaces the response's headers, so it carries the type as well.
  soup_message_headers_replace(h, "Content-Type", content_type);
  for (const auto& [name, value] : headers) soup_message_headers_append(h, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, h);  // takes h
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finish_text(WebKitURISchemeRequest* request, int status, const char* content_type, std::string text,
                 const std::vector<std::pair<std::string, std::string>>& headers) {
  auto* heap = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(heap->data(), heap->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, heap);
  finish(request, status, content_type, bytes, headers);
}

// Answers one command call on the main thread, once.
class SchemeReplySink : public ReplySink {
 public:
  SchemeReplySink(WebKitURISchemeRequest* request, std::string allow_origin)
      : request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))), allow_origin_(std::move(allow_origin)) {}
  ~SchemeReplySink() override {
    // The request must be released on the main thread, like every WebKit object.
    WebKitURISchemeRequest* r = request_;
    post_to_main([r] { g_object_unref(r); });
  }

  void resolve(InvokeResponseBody body) override {
    auto* request = request_;
    auto origin = allow_origin_;
    post_to_main([request, origin, body = std::move(body)]() mutable {
      std::vector<std::pair<std::string, std::string>> headers{{"Access-Control-Allow-Origin", origin}};
      if (auto* raw = std::get_if<Bytes>(&body.value)) {
        auto* heap = new Bytes(std::move(*raw));
        GBytes* bytes = g_bytes_new_with_free_func(heap->data(), heap->size(),
                                                   [](gpointer p) { delete static_cast<Bytes*>(p); }, heap);
        finish(request, 200, "application/octet-stream", bytes, headers);
      } else {
        finish_text(request, 200, "application/json", std::move(std::get<InvokeResponseBody::Json>(body.value).text),
                    headers);
      }
    });
  }
  void reject(std::string error_json) override {
    auto* request = request_;
    auto origin = allow_origin_;
    post_to_main([request, origin, error_json = std::move(error_json)]() mutable {
      finish_text(request, 400, "application/json", std::move(error_json), {{"Access-Control-Allow-Origin", origin}});
    });
  }

 private:
  WebKitURISchemeRequest* request_;
  std::string allow_origin_;
};

std::optional<std::string> read_body(WebKitURISchemeRequest* request) {
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  std::string out;
  if (!stream) return out;
  std::string chunk(kBodyReadChunk, '\0');
  for (;;) {
    gsize n = 0;
    if (!g_input_stream_read_all(stream, chunk.data(), chunk.size(), &n, nullptr, nullptr)) {
      g_object_unref(stream);
      return std::nullopt;
    }
    if (out.size() + n > kMaxRequestBodyBytes) {
      g_object_unref(stream);
      return std::nullopt;
    }
    out.append(chunk.data(), n);
    if (n < chunk.size()) break;
  }
  g_object_unref(stream);
  return out;
}

// Scheme, host and port of a URL's origin; none when it has no host.
std::optional<std::string> origin_of(const char* uri) {
  if (!uri) return std::nullopt;
  GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
  if (!parsed) return std::nullopt;
  std::optional<std::string> out;
  if (g_uri_get_host(parsed)) {
    out = std::string(g_uri_get_scheme(parsed)) + "://" + g_uri_get_host(parsed);
    if (g_uri_get_port(parsed) != -1) *out += ":" + std::to_string(g_uri_get_port(parsed));
  }
  g_uri_unref(parsed);
  return out;
}

gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  static_cast<WebviewWindow*>(self)->handle_configure(event->x, event->y, event->width, event->height);
  return FALSE;
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) {
  if (event->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) {
    static_cast<WebviewWindow*>(self)->handle_state_change();
  }
  return FALSE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<WebviewWindow*>(self)->handle_close_request();
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer self) { static_cast<WebviewWindow*>(self)->handle_destroy(); }

gboolean on_map(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<WebviewWindow*>(self)->handle_mapped();
  return FALSE;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  bool allowed = static_cast<WebviewWindow*>(self)->handle_navigation(
      uri ? uri : "", webkit_navigation_action_is_user_gesture(action) != 0);
  // The program has one window: a request for a new one never opens one.
  if (allowed && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    webkit_policy_decision_use(decision);
  } else {
    webkit_policy_decision_ignore(decision);
  }
  return TRUE;
}

}  // namespace

WebviewWindow::WebviewWindow(WebviewWindowOptions options, SerialExecutor& commands)
    : options_(std::move(options)), commands_(commands), invoke_key_(random_key()) {}

WebviewWindow::~WebviewWindow() {
  // The widgets must not outlive the object their signal handlers point at.
  if (window_ && !destroyed_ && on_main_thread()) {
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    destroyed_ = true;
    gtk_widget_destroy(window_);
  }
}

std::shared_ptr<WebviewWindow> WebviewWindow::create(WebviewWindowOptions options, SerialExecutor& commands) {
  std::shared_ptr<WebviewWindow> w(new WebviewWindow(std::move(options), commands));
  w->build();
  return w;
}

void WebviewWindow::build() {
  std::string data = (options_.data_dir / "webview").string();
  std::string cache = (options_.data_dir / "webview-cache").string();
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, options_.app_scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, options_.app_scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kIpcScheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(kIpcScheme).c_str());
  webkit_web_context_register_uri_scheme(
      context_, options_.app_scheme.c_str(),
      [](WebKitURISchemeRequest* r, gpointer self) { static_cast<WebviewWindow*>(self)->handle_asset_request(r); },
      this, nullptr);
  webkit_web_context_register_uri_scheme(
      context_, std::string(kIpcScheme).c_str(),
      [](WebKitURISchemeRequest* r, gpointer self) { static_cast<WebviewWindow*>(self)->handle_ipc_request(r); }, this,
      nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string bridge = bridge_script(invoke_key_);
  WebKitUserScript* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                                       nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, options_.console_to_stdout);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  GdkRGBA bg{options_.background[0], options_.background[1], options_.background[2], options_.background[3]};
  webkit_web_view_set_background_color(view_, &bg);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), options_.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), options_.width, options_.height);
  GdkGeometry hints{};
  hints.min_width = options_.min_width;
  hints.min_height = options_.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
  gtk_widget_realize(window_);

  std::string start = app_origin() + options_.start_path;
  webkit_web_view_load_uri(view_, start.c_str());
}

void WebviewWindow::handle_asset_request(WebKitURISchemeRequest* request) {
  std::string path = webkit_uri_scheme_request_get_path(request) ? webkit_uri_scheme_request_get_path(request) : "/";
  if (path.empty() || path == "/") path = options_.start_path;
  const PackedAsset* asset = options_.assets ? options_.assets->find(path) : nullptr;
  std::optional<std::string> bytes = asset ? unpack_asset(*asset) : std::nullopt;
  if (!bytes) {
    finish_text(request, 404, "text/plain", "not found", {});
    return;
  }
  const char* mime = mime_type_for(path);
  std::vector<std::pair<std::string, std::string>> headers;
  if (std::strcmp(mime, "text/html") == 0 && !options_.content_security_policy.empty()) {
    headers.emplace_back("Content-Security-Policy", options_.content_security_policy);
  }
  finish_text(request, 200, mime, std::move(*bytes), headers);
}

void WebviewWindow::handle_ipc_request(WebKitURISchemeRequest* request) {
  const std::string origin = app_origin();
  std::vector<std::pair<std::string, std::string>> cors{{"Access-Control-Allow-Origin", origin}};
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (method && std::strcmp(method, "OPTIONS") == 0) {
    cors.emplace_back("Access-Control-Allow-Methods", "POST");
    cors.emplace_back("Access-Control-Allow-Headers", "*");
    finish_text(request, 204, "text/plain", "", cors);
    return;
  }
  // The call must come from this window's own view, whose top frame shows the packed
  // interface, from a page of that origin, carrying the key only the top frame has.
  const char* key = headers ? soup_message_headers_get_one(headers, std::string(kInvokeKeyHeader).c_str()) : nullptr;
  const char* sender = headers ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  bool accepted = options_.accept_commands && !destroyed_ && webkit_uri_scheme_request_get_web_view(request) == view_ &&
                  origin_of(webkit_web_view_get_uri(view_)) == origin && sender && origin == sender && key &&
                  invoke_key_ == key && method && std::strcmp(method, "POST") == 0;
  if (!accepted) {
    finish_text(request, 403, "application/json", json_string(kCommandRefused), cors);
    return;
  }

  InvokeMessage message;
  message.webview = shared_from_this();
  const char* path = webkit_uri_scheme_request_get_path(request);
  char* command = g_uri_unescape_string(path && *path == '/' ? path + 1 : (path ? path : ""), nullptr);
  message.command = command ? command : "";
  g_free(command);

  SoupMessageHeadersIter it;
  const char* name = nullptr;
  const char* value = nullptr;
  soup_message_headers_iter_init(&it, headers);
  while (soup_message_headers_iter_next(&it, &name, &value)) {
    if (g_ascii_strcasecmp(name, std::string(kInvokeKeyHeader).c_str()) != 0) message.headers.set(name, value);
  }

  auto body = read_body(request);
  if (!body) {
    finish_text(request, 400, "application/json", json_string("the request body could not be read"), cors);
    return;
  }
  const char* type = soup_message_headers_get_content_type(headers, nullptr);
  if (type && std::strcmp(type, "application/json") == 0) {
    auto parsed = nlohmann::ordered_json::parse(*body, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
      finish_text(request, 400, "application/json", json_string("the request body is not JSON"), cors);
      return;
    }
    message.body = std::move(parsed);
  } else {
    message.body = Bytes(body->begin(), body->end());
  }

  struct Call {
    InvokeMessage message;
    InvokeResolver resolver;
  };
  auto call = std::make_shared<Call>(Call{std::move(message), InvokeResolver(std::make_shared<SchemeReplySink>(request, origin))});
  commands_.post([invoke = options_.invoke, call] {
    if (invoke) invoke(std::move(call->message), std::move(call->resolver));
  });
}

void WebviewWindow::queue_script(std::string script) {
  bool post = false;
  {
    std::lock_guard lock(scripts_mutex_);
    scripts_.push_back(std::move(script));
    post = !std::exchange(flush_posted_, true);
  }
  if (post) {
    std::weak_ptr<WebviewWindow> weak = weak_from_this();
    post_to_main([weak] {
      if (auto self = weak.lock()) self->flush_scripts();
    });
  }
}

void WebviewWindow::flush_scripts() {
  std::string script;
  {
    std::lock_guard lock(scripts_mutex_);
    for (auto& s : scripts_) script += s;
    scripts_.clear();
    flush_posted_ = false;
  }
  if (destroyed_ || script.empty()) return;
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

void WebviewWindow::deliver_channel_message(std::uint32_t id, std::string json) {
  queue_script("window.__VANTRELO__&&window.__VANTRELO__._channel(" + std::to_string(id) + "," + json + ");");
}

void WebviewWindow::deliver_event(std::string_view event, std::string json) {
  queue_script("window.__VANTRELO__&&window.__VANTRELO__._event(" + json_string(event) + "," + json + ");");
}

template <typename T>
Window::Result<T> WebviewWindow::on_main(std::function<Result<T>()> f) {
  std::weak_ptr<WebviewWindow> weak = weak_from_this();
  auto r = run_on_main<Result<T>>([weak, f = std::move(f)]() -> Result<T> {
    auto self = weak.lock();
    if (!self || self->destroyed_) return base::Err(std::string("the window is closed"));
    return f();
  });
  if (!r) return base::Err(std::string("the window did not answer"));
  return std::move(*r);
}

Window::Result<bool> WebviewWindow::is_visible() {
  return on_main<bool>([this]() -> Result<bool> { return gtk_widget_get_visible(window_) != 0; });
}
Window::Result<bool> WebviewWindow::is_maximized() {
  return on_main<bool>([this]() -> Result<bool> { return gtk_window_is_maximized(GTK_WINDOW(window_)) != 0; });
}
Window::Result<bool> WebviewWindow::is_minimized() {
  return on_main<bool>([this]() -> Result<bool> {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  });
}
Window::Result<void> WebviewWindow::show() {
  return on_main<void>([this]() -> Result<void> {
    gtk_widget_show(window_);
    return base::Ok();
  });
}
Window::Result<void> WebviewWindow::hide() {
  return on_main<void>([this]() -> Result<void> {
    gtk_widget_hide(window_);
    return base::Ok();
  });
}
Window::Result<void> WebviewWindow::maximize() {
  return on_main<void>([this]() -> Result<void> {
    gtk_window_maximize(GTK_WINDOW(window_));
    return base::Ok();
  });
}
Window::Result<void> WebviewWindow::unminimize() {
  return on_main<void>([this]() -> Result<void> {
    gtk_window_deiconify(GTK_WINDOW(window_));
    return base::Ok();
  });
}
Window::Result<void> WebviewWindow::set_focus() {
  return on_main<void>([this]() -> Result<void> {
    gtk_window_present(GTK_WINDOW(window_));
    return base::Ok();
  });
}
Window::Result<PhysicalPosition> WebviewWindow::outer_position() {
  return on_main<PhysicalPosition>([this]() -> Result<PhysicalPosition> {
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &x, &y);
    int s = gtk_widget_get_scale_factor(window_);
    return PhysicalPosition{x * s, y * s};
  });
}
Window::Result<PhysicalPosition> WebviewWindow::inner_position() {
  return on_main<PhysicalPosition>([this]() -> Result<PhysicalPosition> {
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(view_));
    if (!gdk) return base::Err(std::string("the window is not realized"));
    int x = 0, y = 0;
    gdk_window_get_origin(gdk, &x, &y);
    int s = gtk_widget_get_scale_factor(window_);
    return PhysicalPosition{x * s, y * s};
  });
}
Window::Result<PhysicalSize> WebviewWindow::inner_size() {
  return on_main<PhysicalSize>([this]() -> Result<PhysicalSize> {
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &w, &h);
    int s = gtk_widget_get_scale_factor(window_);
    return PhysicalSize{static_cast<std::uint32_t>(w * s), static_cast<std::uint32_t>(h * s)};
  });
}
Window::Result<void> WebviewWindow::set_inner_size(PhysicalSize size) {
  return on_main<void>([this, size]() -> Result<void> {
    int s = gtk_widget_get_scale_factor(window_);
    gtk_window_resize(GTK_WINDOW(window_), std::max(1, static_cast<int>(size.width) / s),
                      std::max(1, static_cast<int>(size.height) / s));
    return base::Ok();
  });
}
Window::Result<void> WebviewWindow::set_outer_position(PhysicalPosition p) {
  return on_main<void>([this, p]() -> Result<void> {
    int s = gtk_widget_get_scale_factor(window_);
    gtk_window_move(GTK_WINDOW(window_), p.x / s, p.y / s);
    return base::Ok();
  });
}
Window::Result<double> WebviewWindow::scale_factor() {
  return on_main<double>([this]() -> Result<double> { return static_cast<double>(gtk_widget_get_scale_factor(window_)); });
}
Window::Result<std::vector<MonitorRect>> WebviewWindow::monitors() {
  return on_main<std::vector<MonitorRect>>([this]() -> Result<std::vector<MonitorRect>> {
    GdkDisplay* display = gtk_widget_get_display(window_);
    std::vector<MonitorRect> out;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      GdkMonitor* m = gdk_display_get_monitor(display, i);
      GdkRectangle r;
      gdk_monitor_get_geometry(m, &r);
      int s = gdk_monitor_get_scale_factor(m);
      out.push_back({r.x * s, r.y * s, static_cast<std::uint32_t>(r.width * s), static_cast<std::uint32_t>(r.height * s)});
    }
    return out;
  });
}
Window::Result<NativeWindowHandle> WebviewWindow::native_handle() {
  return on_main<NativeWindowHandle>([this]() -> Result<NativeWindowHandle> {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    if (!gdk) return base::Err(std::string("the window is not realized"));
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_WINDOW(gdk)) return NativeWindowHandle{NativeWindowHandle::Kind::X11, gdk_x11_window_get_xid(gdk)};
#endif
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_WINDOW(gdk)) return NativeWindowHandle{NativeWindowHandle::Kind::Wayland, 0};
#endif
    return NativeWindowHandle{};
  });
}

void WebviewWindow::close() {
  if (!destroyed_) gtk_window_close(GTK_WINDOW(window_));
}

void WebviewWindow::destroy() {
  if (destroyed_) return;
  handle_close_request();
  gtk_widget_destroy(window_);
}

void WebviewWindow::handle_configure(int x, int y, int width, int height) {
  bool moved = x != last_x_ || y != last_y_;
  bool resized = width != last_width_ || height != last_height_;
  last_x_ = x;
  last_y_ = y;
  last_width_ = width;
  last_height_ = height;
  if (!options_.on_window_event) return;
  if (resized) options_.on_window_event(*this, WindowEvent::Resized);
  if (moved) options_.on_window_event(*this, WindowEvent::Moved);
}

void WebviewWindow::handle_state_change() {
  if (options_.on_window_event) options_.on_window_event(*this, WindowEvent::Resized);
}

void WebviewWindow::handle_close_request() {
  if (options_.on_window_event) options_.on_window_event(*this, WindowEvent::CloseRequested);
}

void WebviewWindow::handle_destroy() {
  if (options_.on_window_event) options_.on_window_event(*this, WindowEvent::Destroyed);
  destroyed_ = true;
}

void WebviewWindow::handle_mapped() {
  if (options_.on_shown) options_.on_shown();
}

bool WebviewWindow::handle_navigation(std::string_view url, bool user_gesture) {
  bool allowed = !options_.navigation_allowed || options_.navigation_allowed(url);
  if (!allowed && user_gesture && options_.open_external) options_.open_external(url);
  return allowed;
}

}  // namespace framework::gtk
