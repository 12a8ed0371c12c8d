#include "framework/gtk/webview_window.h"

#include <gtk/gtk.h>
#include <sys/random.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <utility>

#include "framework/gtk/bridge_script.h"
#include "framework/gtk/main_thread.h"
#include "framework/gtk/window_icon.h"

namespace framework::gtk {

namespace {

constexpr std::size_t kInvokeKeyBytes = 32;

// Link clicks and form submissions in the top frame are reported from a script world
// of their own, which the page's scripts (and those of its frames) cannot reach: WebKit
// does not say which frame a navigation is for, and a frame-only address clicked or
// submitted to in the top frame must not be loaded there. A form sent with GET
// navigates to its action with the form's fields as the query.
constexpr const char* kLinkWorld = "vantrelo-links";
constexpr const char* kTopLinkHandler = "vantreloTopLink";
constexpr const char* kTopLinkScript = R"JS(
const inTopFrame = (own) => {
  const base = document.querySelector('base[target]');
  const target = (own || (base ? base.getAttribute('target') : '') || '').toLowerCase();
  return !target || target === '_self' || target === '_top' || target === '_parent';
};
const reportTopLink = (url) => window.webkit.messageHandlers.vantreloTopLink.postMessage(url);
addEventListener('click', (event) => {
  const link = event.target && event.target.closest ? event.target.closest('a[href]') : null;
  if (!link || typeof link.href !== 'string' || !inTopFrame(link.getAttribute('target'))) return;
  reportTopLink(link.href);
}, true);
addEventListener('submit', (event) => {
  const form = event.target;
  if (!(form instanceof HTMLFormElement)) return;
  const by = event.submitter || null;
  const own = (by && by.getAttribute('formtarget')) || form.getAttribute('target');
  if (!inTopFrame(own)) return;
  const action = (by && by.hasAttribute('formaction')) ? by.formAction : form.action;
  const method = ((by && by.getAttribute('formmethod')) || form.method || 'get').toLowerCase();
  try {
    const url = new URL(action, document.baseURI);
    if (method === 'get') url.search = new URLSearchParams(new FormData(form, by)).toString();
    reportTopLink(url.href);
  } catch (e) {}
}, true);
)JS";

// The web context may outlive the window: its scheme handlers hold it weakly.
using Weak = std::weak_ptr<WebviewWindow>;
void delete_weak(gpointer weak) { delete static_cast<Weak*>(weak); }
void finish_gone(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_CLOSED, "the window is closed");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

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

void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                 ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded the memory limit"
                                                                         : "ended on request";
  static_cast<WebviewWindow*>(self)->handle_web_process_terminated(why);
}

// What shows of a widget until the page draws: the theme's background would flash
// before the view's first frame.
void paint_background(GtkWidget* widget, const std::array<double, 4>& rgba) {
  char css[96];
  std::snprintf(css, sizeof css, "* { background-color: rgba(%d, %d, %d, %.3f); background-image: none; }",
                static_cast<int>(rgba[0] * 255 + 0.5), static_cast<int>(rgba[1] * 255 + 0.5),
                static_cast<int>(rgba[2] * 255 + 0.5), rgba[3]);
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer self) {
  return static_cast<WebviewWindow*>(self)->handle_key(event->keyval, event->state) ? TRUE : FALSE;
}

gboolean on_map(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<WebviewWindow*>(self)->handle_mapped();
  return FALSE;
}

void on_top_link(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  char* url = jsc_value_to_string(value);
  static_cast<WebviewWindow*>(self)->handle_top_link(url ? url : "");
  g_free(url);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_STARTED && event != WEBKIT_LOAD_REDIRECTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (!static_cast<WebviewWindow*>(self)->handle_top_frame_load(uri ? uri : "")) webkit_web_view_stop_loading(view);
}

// A top-frame load that fails (an address that does not resolve, a refused or stopped
// load) shows nothing in place of the page it was to replace.
gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer) { return TRUE; }

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer self) {
  auto* window = static_cast<WebviewWindow*>(self);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    if (window->handle_top_frame_response(uri ? uri : "")) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A new window would be a top-level page, never a frame.
  bool allowed = window->handle_navigation(uri ? uri : "", webkit_navigation_action_is_user_gesture(action) != 0,
                                           type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION);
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
  if (!window_) return;
  // Always, also once the loop has returned: a loop run later in this process must
  // find no handler that points at this object.
  if (settle_source_) g_source_remove(settle_source_);
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(view_), this);
  g_signal_handlers_disconnect_by_data(view_, this);
  g_signal_handlers_disconnect_by_data(window_, this);
  if (!destroyed_) {
    destroyed_ = true;
    gtk_widget_destroy(window_);
  }
  if (menu_keys_) g_object_unref(menu_keys_);
  g_object_unref(view_);
  g_object_unref(window_);
  g_object_unref(context_);
}

std::shared_ptr<WebviewWindow> WebviewWindow::create(WebviewWindowOptions options, SerialExecutor& commands) {
  // The last owner may be a command thread; the widgets go away on the GTK thread: at
  // once when that thread lets go (between loops too), else at its loop's next turn.
  // Whether a loop runs at the moment says nothing of the thread letting go: a command
  // thread that destroyed the view while the main thread was between loops made WebKit
  // abort.
  std::shared_ptr<WebviewWindow> w(new WebviewWindow(std::move(options), commands), [](WebviewWindow* p) {
    if (on_gtk_thread()) {
      delete p;
    } else {
      post_to_main([p] { delete p; });
    }
  });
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
      [](WebKitURISchemeRequest* r, gpointer weak) {
        if (auto self = static_cast<Weak*>(weak)->lock()) return self->handle_asset_request(r);
        finish_gone(r);
      },
      new Weak(weak_from_this()), delete_weak);
  webkit_web_context_register_uri_scheme(
      context_, std::string(kIpcScheme).c_str(),
      [](WebKitURISchemeRequest* r, gpointer weak) {
        if (auto self = static_cast<Weak*>(weak)->lock()) return self->handle_ipc_request(r);
        finish_gone(r);
      },
      new Weak(weak_from_this()), delete_weak);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  std::string bridge = bridge_script(invoke_key_);
  // The key is for the packed interface only, not for any other page the top frame
  // may show.
  const std::string packed_pages = app_origin() + "/*";
  const char* allow[] = {packed_pages.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  WebKitUserScript* links = webkit_user_script_new_for_world(kTopLinkScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kLinkWorld,
                                                             allow, nullptr);
  webkit_user_content_manager_add_script(content, links);
  webkit_user_script_unref(links);
  webkit_user_content_manager_register_script_message_handler_in_world(content, kTopLinkHandler, kLinkWorld);
  g_signal_connect(content, (std::string("script-message-received::") + kTopLinkHandler).c_str(),
                   G_CALLBACK(on_top_link), this);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content,
                                       nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, options_.console_to_stdout);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  GdkRGBA bg{options_.background[0], options_.background[1], options_.background[2], options_.background[3]};
  webkit_web_view_set_background_color(view_, &bg);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), options_.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), options_.width, options_.height);
  GdkGeometry hints{};
  hints.min_width = options_.min_width;
  hints.min_height = options_.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window_), TRUE);
  if (!options_.icon_image.empty()) {
    if (auto failed = set_window_icon(window_, options_.icon_image); failed && options_.on_icon_failed) {
      options_.on_icon_failed(*failed);
    }
  }
  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  paint_background(window_, options_.background);
  paint_background(box_, options_.background);
  gtk_box_pack_end(GTK_BOX(box_), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), box_);
  gtk_widget_show(GTK_WIDGET(view_));
  gtk_widget_show(box_);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  // After GTK's own handler, which is the one that updates what GTK reports of the state.
  g_signal_connect_after(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);
  g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key_press), this);
  // Held until the destructor, which disconnects from them even after they were destroyed.
  g_object_ref(window_);
  g_object_ref(view_);
  gtk_widget_realize(window_);
  load_start_page();
}

void WebviewWindow::load_start_page() {
  // The start page, not the address shown: the interface starts over from its own page.
  const std::string start = app_origin() + options_.start_path;
  webkit_web_view_load_uri(view_, start.c_str());
}

bool WebviewWindow::interface_stopped() const { return stopped_panel_ && gtk_widget_get_visible(stopped_panel_); }

// Drawn by GTK, not by a page: the web process that would draw one is the part that
// keeps failing.
void WebviewWindow::show_stopped_panel() {
  if (!stopped_panel_) {
    stopped_panel_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 16);
    gtk_widget_set_halign(stopped_panel_, GTK_ALIGN_CENTER);
    gtk_widget_set_valign(stopped_panel_, GTK_ALIGN_CENTER);
    GtkWidget* title = gtk_label_new(nullptr);
    // Light on the window's dark backdrop, whatever the theme's text colour.
    gtk_label_set_markup(GTK_LABEL(title), "<span foreground=\"#e8e8e8\"><big><b>The interface stopped</b></big></span>");
    GtkWidget* text = gtk_label_new(nullptr);
    gtk_label_set_markup(GTK_LABEL(text),
                         "<span foreground=\"#c8c8c8\">Its web process ended several times within a minute, so it is "
                         "not loaded again on its own.\nLinks opened meanwhile wait and arrive once it is back.</span>");
    gtk_label_set_justify(GTK_LABEL(text), GTK_JUSTIFY_CENTER);
    reload_button_ = gtk_button_new_with_mnemonic("_Reload the interface (F5)");
    gtk_widget_set_halign(reload_button_, GTK_ALIGN_CENTER);
    g_signal_connect_swapped(reload_button_, "clicked", G_CALLBACK(+[](gpointer self) {
                               static_cast<WebviewWindow*>(self)->reload_stopped_interface();
                             }),
                             this);
    gtk_box_pack_start(GTK_BOX(stopped_panel_), title, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(stopped_panel_), text, FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(stopped_panel_), reload_button_, FALSE, FALSE, 0);
    gtk_box_pack_end(GTK_BOX(box_), stopped_panel_, TRUE, TRUE, 0);
    gtk_widget_show_all(stopped_panel_);
  }
  gtk_widget_hide(GTK_WIDGET(view_));
  gtk_widget_show(stopped_panel_);
  gtk_widget_grab_focus(reload_button_);
}

void WebviewWindow::reload_stopped_interface() {
  if (destroyed_ || !interface_stopped()) return;
  gtk_widget_hide(stopped_panel_);
  gtk_widget_show(GTK_WIDGET(view_));
  // A fresh start: the user asked for it, so the cap counts from here.
  reloads_.clear();
  if (options_.on_reload_requested) options_.on_reload_requested();
  load_start_page();
}

bool WebviewWindow::handle_key(unsigned keyval, unsigned modifiers) {
  if (!interface_stopped()) return false;
  const bool ctrl = (modifiers & GDK_CONTROL_MASK) != 0;
  if (keyval == GDK_KEY_F5 || (ctrl && (keyval == GDK_KEY_r || keyval == GDK_KEY_R))) {
    reload_stopped_interface();
    return true;
  }
  return false;
}

void WebviewWindow::set_menu_bar(GtkWidget* bar, GtkAccelGroup* keys) {
  if (destroyed_) return;
  if (menu_bar_) gtk_container_remove(GTK_CONTAINER(box_), menu_bar_);
  if (menu_keys_) {
    gtk_window_remove_accel_group(GTK_WINDOW(window_), menu_keys_);
    g_object_unref(menu_keys_);
    menu_keys_ = nullptr;
  }
  if (keys) {
    menu_keys_ = GTK_ACCEL_GROUP(g_object_ref(keys));
    gtk_window_add_accel_group(GTK_WINDOW(window_), keys);
  }
  menu_bar_ = bar;
  if (bar) {
    gtk_box_pack_start(GTK_BOX(box_), bar, FALSE, FALSE, 0);
    gtk_widget_show_all(bar);
  }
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
  moved_pending_ = moved_pending_ || x != last_x_ || y != last_y_;
  resized_pending_ = resized_pending_ || width != last_width_ || height != last_height_;
  last_x_ = x;
  last_y_ = y;
  last_width_ = width;
  last_height_ = height;
  if (!moved_pending_ && !resized_pending_) return;
  settle_geometry();
}

void WebviewWindow::settle_geometry() {
  if (settle_source_) g_source_remove(settle_source_);
  settle_source_ = g_timeout_add(kGeometrySettleMs, [](gpointer self) -> gboolean {
    auto* window = static_cast<WebviewWindow*>(self);
    window->settle_source_ = 0;
    window->report_geometry();
    return G_SOURCE_REMOVE;
  }, this);
}

void WebviewWindow::report_geometry() {
  if (settle_source_) {
    g_source_remove(settle_source_);
    settle_source_ = 0;
  }
  const bool resized = std::exchange(resized_pending_, false);
  const bool moved = std::exchange(moved_pending_, false);
  if (!options_.on_window_event || destroyed_) return;
  if (resized) options_.on_window_event(*this, WindowEvent::Resized);
  if (moved) options_.on_window_event(*this, WindowEvent::Moved);
}

void WebviewWindow::handle_state_change() {
  // The geometry of the new state may still follow (or the state may follow the
  // geometry): both are reported together once neither has changed for a while.
  resized_pending_ = true;
  settle_geometry();
}

void WebviewWindow::handle_close_request() {
  if (options_.on_window_event) options_.on_window_event(*this, WindowEvent::CloseRequested);
}

void WebviewWindow::handle_destroy() {
  if (settle_source_) {
    g_source_remove(settle_source_);
    settle_source_ = 0;
  }
  if (options_.on_window_event) options_.on_window_event(*this, WindowEvent::Destroyed);
  destroyed_ = true;
  close_channel_queue();
}

void WebviewWindow::handle_mapped() {
  if (options_.on_shown) options_.on_shown();
}

void WebviewWindow::handle_web_process_terminated(std::string_view reason) {
  if (destroyed_) return;
  const gint64 now = g_get_monotonic_time();
  constexpr gint64 kMinuteUs = 60 * G_USEC_PER_SEC;
  while (!reloads_.empty() && now - reloads_.front() > kMinuteUs) reloads_.pop_front();
  const bool reloading = reloads_.size() < kMaxReloadsPerMinute;
  if (options_.on_web_process_terminated) options_.on_web_process_terminated(reason, reloading);
  if (!reloading) return show_stopped_panel();
  reloads_.push_back(now);
  load_start_page();
}

}  // namespace framework::gtk
