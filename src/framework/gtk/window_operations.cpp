// The framework::Window operations, each forwarded to the main thread.
#include <algorithm>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/gtk/main_thread.h"
#include "framework/gtk/webview_window.h"

namespace framework::gtk {

// Runs window queries and changes on the main thread and hands each outcome back as a Result.
// Every operation wraps its GTK or GDK calls in a lambda for on_main, which produces the two
// failures they share: a window already gone and a main thread that gave no answer. The lambdas
// capture a bare `this`, so they depend on on_main locking a weak reference and testing destroyed_
// before it calls them. Callers deal in physical pixels and GTK in logical ones, so the geometry
// operations multiply or divide by the integer scale factor.
template <typename T>
Window::Result<T> WebviewWindow::on_main(std::function<Result<T>()> f) {
  std::weak_ptr<WebviewWindow> weak = weak_from_this();
  auto r = run_on_main<Result<T>>([weak, f = std::move(f)]() -> Result<T> {
    // Held until f returns, so the object cannot be freed while f uses its bare `this`. Capturing
    // a strong reference instead would keep the window alive while the work waits.
    auto self = weak.lock();
    if (!self || self->destroyed_) return base::Err(std::string("the window is closed"));
    return f();
  });
  // Empty means that no result came back at all; an error made by f sits inside *r and goes out
  // unchanged.
  if (!r) return base::Err(std::string("the window did not answer"));
  return std::move(*r);
}

Window::Result<bool> WebviewWindow::is_visible() {
  return on_main<bool>([this]() -> Result<bool> { return gtk_widget_get_visible(window_) != 0; });
}
Window::Result<bool> WebviewWindow::is_maximized() {
  return on_main<bool>([this]() -> Result<bool> {
    // GDK's state is the window manager's latest word; GTK's copy follows it later.
    GdkWindow* gdk = gtk_widget_get_window(window_);
    if (gdk) return (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    return gtk_window_is_maximized(GTK_WINDOW(window_)) != 0;
  });
}
Window::Result<bool> WebviewWindow::is_minimized() {
  return on_main<bool>([this]() -> Result<bool> {
    GdkWindow* gdk = gtk_widget_get_window(window_);
    // Before the window is realized there is no GdkWindow, and it counts as not minimized rather
    // than as an error.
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
    // Only a request to the window manager: Ok says it was made, and is_maximized may still answer
    // false right after.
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
    // At scale 2 a window at logical (100, 50) is reported at (200, 100).
    int s = gtk_widget_get_scale_factor(window_);
    return PhysicalPosition{x * s, y * s};
  });
}
Window::Result<PhysicalPosition> WebviewWindow::inner_position() {
  return on_main<PhysicalPosition>([this]() -> Result<PhysicalPosition> {
    // Measured at view_'s GdkWindow, not window_'s, so anything laid out above or beside the view
    // shifts the answer.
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
    // Division drops the remainder: at scale 2 a width of 801 becomes 400, which inner_size reads
    // back as 800. The floor of 1 is for a width of 1, which would divide to 0, a size GTK
    // refuses.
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
      // Each monitor's own factor scales its offset too: logical x 1920 at scale 2 is listed as
      // 3840.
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
    // The kind alone is the answer here; only the X11 handle carries a window id.
    if (GDK_IS_WAYLAND_WINDOW(gdk)) return NativeWindowHandle{NativeWindowHandle::Kind::Wayland, 0};
#endif
    return NativeWindowHandle{};
  });
}

}  // namespace framework::gtk
