// The main window's navigations: what its top frame may load, and what is handed to
// the system instead.
//
// WebKit asks about every frame's navigations without saying which frame one is for.
// An address the security policy admits for frames only is let through, unless the
// top frame's click reporter (webview_window.cpp) named it or it opens a window; if the
// top frame still starts loading such an address (a script set its location), the load
// is stopped before anything replaces the page, and its response would be refused too.
#include <glib.h>

#include "framework/gtk/webview_window.h"

namespace framework::gtk {

void WebviewWindow::handle_top_link(std::string_view url) {
  const gint64 now = g_get_monotonic_time();
  while (!top_links_.empty() && now - top_links_.front().second > kTopLinkLifetimeUs) top_links_.pop_front();
  if (top_links_.size() >= kMaxTopLinks) top_links_.pop_front();
  top_links_.emplace_back(std::string(url), now);
}

bool WebviewWindow::take_top_link(std::string_view url) {
  const gint64 now = g_get_monotonic_time();
  for (auto it = top_links_.begin(); it != top_links_.end(); ++it) {
    if (it->first == url && now - it->second <= kTopLinkLifetimeUs) {
      top_links_.erase(it);
      return true;
    }
  }
  return false;
}

bool WebviewWindow::handle_navigation(std::string_view url, bool user_gesture, bool top_level) {
  if (user_gesture) last_gesture_url_ = std::string(url);
  const bool top_link = take_top_link(url);
  if (!options_.navigation_allowed || options_.navigation_allowed(url)) return true;
  // Possibly a frame: checked again when the top frame starts loading it.
  if (!top_level && !top_link && options_.frame_allowed && options_.frame_allowed(url)) return true;
  if (user_gesture && options_.open_external) options_.open_external(url);
  return false;
}

bool WebviewWindow::handle_top_frame_load(std::string_view url) {
  if (!options_.navigation_allowed || options_.navigation_allowed(url)) return true;
  // A frame-only address the top frame began to load after all (a script set the
  // location): stopped before it replaces the page; a click still reaches the system.
  if (url == last_gesture_url_ && options_.open_external) options_.open_external(url);
  last_gesture_url_.clear();
  return false;
}

bool WebviewWindow::handle_top_frame_response(std::string_view url) {
  return !options_.navigation_allowed || options_.navigation_allowed(url);
}

}  // namespace framework::gtk
