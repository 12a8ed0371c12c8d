/*
 * Carries out the window commands through GTK 3. `kOps` pairs each command name with a function,
 * and registration puts the "plugin:window|" prefix before the name and has `on_window` supply the
 * window. Positions and sizes leave in physical pixels, that is GTK's logical ones times the scale
 * factor. Sizes to set arrive in logical pixels, while the point for a monitor lookup arrives in
 * physical ones. Bad arguments come back as errors before the window is touched.
 */
#include "shell/facilities/window_facility.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <gtk/gtk.h>

#include "shell/facilities/facility_window.h"

namespace shell::facilities {

namespace {

using framework::gtk::WebviewWindow;
using WindowOp = std::function<FacilityResult(WebviewWindow&, const Json& args)>;

GtkWindow* gtk(WebviewWindow& w) { return GTK_WINDOW(w.gtk_window()); }
// GTK 3 gives a whole number here. Coordinates from GTK are multiplied by it on the way out.
int scale(WebviewWindow& w) { return gtk_widget_get_scale_factor(w.gtk_window()); }

Json position_json(int x, int y) { return Json{{"x", x}, {"y", y}}; }
Json size_json(int width, int height) { return Json{{"width", width}, {"height", height}}; }

// No monitor becomes JSON null, so callers can pass on what GDK returned without a check. The
// monitor's own scale factor is used, not the window's: 1920x1080 logical at scale 2 answers
// 3840x2160. The work area is the part that panels and docks leave free.
Json monitor_json(GdkMonitor* m) {
  if (!m) return nullptr;
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(m, &geometry);
  gdk_monitor_get_workarea(m, &work);
  int s = gdk_monitor_get_scale_factor(m);
  const char* model = gdk_monitor_get_model(m);
  return Json{{"name", model ? Json(model) : Json(nullptr)},
              {"position", position_json(geometry.x * s, geometry.y * s)},
              {"size", size_json(geometry.width * s, geometry.height * s)},
              {"workArea", Json{{"position", position_json(work.x * s, work.y * s)},
                                {"size", size_json(work.width * s, work.height * s)}}},
              {"scaleFactor", s}};
}

// A window not yet realized has no GdkWindow. It yields an empty state, so the flags read from it
// answer false instead of failing.
GdkWindowState gdk_state(WebviewWindow& w) {
  GdkWindow* gdk = gtk_widget_get_window(w.gtk_window());
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
}

// {"width", "height"} in logical pixels.
base::Result<std::pair<int, int>, std::string> size_arg(const Json& args) {
  auto width = framework::number_arg(args, "width");
  auto height = framework::number_arg(args, "height");
  if (!width.ok()) return base::Err(width.error());
  if (!height.ok()) return base::Err(height.error());
  // The range is tested before rounding, so the casts to int cannot overflow. 0.6 is refused
  // although it would round to 1, and 800.5 becomes 801. Writing the test as a negated "inside"
  // also turns away NaN, for which every comparison is false.
  if (!(*width >= 1 && *width <= 100000 && *height >= 1 && *height <= 100000)) {
    return base::Err(std::string("invalid args `width`/`height`: expected 1 to 100000"));
  }
  return std::pair<int, int>{static_cast<int>(std::lround(*width)), static_cast<int>(std::lround(*height))};
}

FacilityResult flag(bool value) { return Json(value); }

// The smallest or largest size the user may give the window; none lifts the limit.
FacilityResult set_size_limit(WebviewWindow& w, const Json& args, bool minimum) {
  // Without either argument these defaults stand: a minimum of 0 or a maximum of 32767 leaves the
  // user free. As soon as one of the two is present, both go through `size_arg` and its range
  // check.
  int width = minimum ? 0 : G_MAXSHORT, height = minimum ? 0 : G_MAXSHORT;
  if (args.contains("width") || args.contains("height")) {
    auto size = size_arg(args);
    if (!size.ok()) return base::Err(size.error());
    std::tie(width, height) = *size;
  }
  GdkGeometry hints{};
  (minimum ? hints.min_width : hints.max_width) = width;
  (minimum ? hints.min_height : hints.max_height) = height;
  // The mask names the pair that was filled in, so GTK does not take the zeros of the other pair
  // for a limit.
  gtk_window_set_geometry_hints(gtk(w), nullptr, &hints, minimum ? GDK_HINT_MIN_SIZE : GDK_HINT_MAX_SIZE);
  return Json(nullptr);
}

// Where the pointer is, in the window's own (logical) screen coordinates.
base::Result<std::pair<int, int>, std::string> pointer_position(WebviewWindow& w) {
  // The position is measured from the root window. The drag commands pass it to GTK as it is;
  // `cursor_position` scales it first.
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(w.gtk_window()));
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer) return base::Err(std::string("there is no pointer"));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  return std::pair<int, int>{x, y};
}
FacilityResult done() { return Json(nullptr); }

// The names stand without their prefix, which registration adds. Entries that change the window
// answer null through `done()`; the readers answer with their value.
const std::pair<const char*, WindowOp> kOps[] = {
    {"inner_position",
     [](WebviewWindow& w, const Json&) -> FacilityResult {
       // The origin of the view's own GdkWindow, not of the toplevel, so the title bar and borders
       // are left out. That GdkWindow exists only once the view is realized.
       GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(w.web_view()));
       if (!gdk) return base::Err(std::string("the window is not realized"));
       int x = 0, y = 0;
       gdk_window_get_origin(gdk, &x, &y);
       return position_json(x * scale(w), y * scale(w));
     }},
    {"outer_position",
     [](WebviewWindow& w, const Json&) -> FacilityResult {
       int x = 0, y = 0;
       gtk_window_get_position(gtk(w), &x, &y);
       return position_json(x * scale(w), y * scale(w));
     }},
    {"inner_size",
     [](WebviewWindow& w, const Json&) -> FacilityResult {
       int width = 0, height = 0;
       // GTK's window size leaves out the frame drawn by the window manager; `outer_size` asks GDK
       // for the extents with it.
       gtk_window_get_size(gtk(w), &width, &height);
       return size_json(width * scale(w), height * scale(w));
     }},
    {"outer_size",
     [](WebviewWindow& w, const Json&) -> FacilityResult {
       GdkWindow* gdk = gtk_widget_get_window(w.gtk_window());
       if (!gdk) return base::Err(std::string("the window is not realized"));
       GdkRectangle frame;
       gdk_window_get_frame_extents(gdk, &frame);
       return size_json(frame.width * scale(w), frame.height * scale(w));
     }},
    {"current_monitor",
     [](WebviewWindow& w, const Json&) -> FacilityResult {
       GdkWindow* gdk = gtk_widget_get_window(w.gtk_window());
       // An unrealized window is on no monitor yet, which is answered with null here and not with
       // an error.
       if (!gdk) return Json(nullptr);
       return monitor_json(gdk_display_get_monitor_at_window(gtk_widget_get_display(w.gtk_window()), gdk));
     }},
    {"primary_monitor",
     [](WebviewWindow& w, const Json&) -> FacilityResult {
       GdkDisplay* display = gtk_widget_get_display(w.gtk_window());
       GdkMonitor* m = gdk_display_get_primary_monitor(display);
       // Some displays name no primary monitor, Wayland ones among them. The first monitor then
       // stands in, and with none at all the answer is null.
       if (!m && gdk_display_get_n_monitors(display) > 0) m = gdk_display_get_monitor(display, 0);
       return monitor_json(m);
     }},
    {"available_monitors",
     [](WebviewWindow& w, const Json&) -> FacilityResult {
       GdkDisplay* display = gtk_widget_get_display(w.gtk_window());
       Json out = Json::array();
       for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
         out.push_back(monitor_json(gdk_display_get_monitor(display, i)));
       }
       return out;
     }},
    {"monitor_from_point",
     [](WebviewWindow& w, const Json& args) -> FacilityResult {
       auto x = framework::number_arg(args, "x");
       auto y = framework::number_arg(args, "y");
       if (!x.ok()) return base::Err(x.error());
       if (!y.ok()) return base::Err(y.error());
       GdkDisplay* display = gtk_widget_get_display(w.gtk_window());
       // The point comes in physical pixels and is brought to the logical ones of the monitor
       // geometry. The lower bound of 1 rules out a division by zero, and the clamp keeps huge
       // values within int before the cast.
       int s = std::max(1, scale(w));
       auto px = static_cast<int>(std::clamp(*x / s, -1e9, 1e9));
       auto py = static_cast<int>(std::clamp(*y / s, -1e9, 1e9));
       for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
         GdkMonitor* m = gdk_display_get_monitor(display, i);
         GdkRectangle r;
         gdk_monitor_get_geometry(m, &r);
         // Right and bottom edges are exclusive, so a point on a shared border has one owner. With
         // two 1920 wide monitors side by side and scale 2, x = 3840 becomes 1920 and falls on the
         // second.
         if (px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height) return monitor_json(m);
       }
       return Json(nullptr);
     }},
    {"scale_factor", [](WebviewWindow& w, const Json&) -> FacilityResult { return Json(scale(w)); }},
    {"title",
     [](WebviewWindow& w, const Json&) -> FacilityResult {
       const char* t = gtk_window_get_title(gtk(w));
       return Json(t ? t : "");
     }},
    {"theme",
     [](WebviewWindow& w, const Json&) -> FacilityResult {
       // `g_object_get` writes a gboolean, which is int-sized; a C++ bool would be too small to
       // receive it.
       gboolean dark = FALSE;
       g_object_get(gtk_widget_get_settings(w.gtk_window()), "gtk-application-prefer-dark-theme", &dark, nullptr);
       return Json(dark ? "dark" : "light");
     }},
    {"cursor_position",
     [](WebviewWindow& w, const Json&) -> FacilityResult {
       auto at = pointer_position(w);
       if (!at.ok()) return base::Err(at.error());
       return position_json(at->first * scale(w), at->second * scale(w));
     }},
    {"is_focused", [](WebviewWindow& w, const Json&) { return flag(gtk_window_is_active(gtk(w))); }},
    {"is_visible", [](WebviewWindow& w, const Json&) { return flag(gtk_widget_get_visible(w.gtk_window())); }},
    {"is_decorated", [](WebviewWindow& w, const Json&) { return flag(gtk_window_get_decorated(gtk(w))); }},
    {"is_enabled", [](WebviewWindow& w, const Json&) { return flag(gtk_widget_get_sensitive(w.gtk_window())); }},
    {"is_closable", [](WebviewWindow& w, const Json&) { return flag(gtk_window_get_deletable(gtk(w))); }},
    // GTK has no separate switches: a resizable normal window can be maximized, and
    // every normal window can be minimized.
    {"is_maximizable", [](WebviewWindow& w, const Json&) { return flag(gtk_window_get_resizable(gtk(w))); }},
    {"is_minimizable",
     [](WebviewWindow& w, const Json&) {
       return flag(gtk_window_get_type_hint(gtk(w)) == GDK_WINDOW_TYPE_HINT_NORMAL);
     }},
    {"is_resizable", [](WebviewWindow& w, const Json&) { return flag(gtk_window_get_resizable(gtk(w))); }},
    {"is_always_on_top", [](WebviewWindow& w, const Json&) { return flag(gdk_state(w) & GDK_WINDOW_STATE_ABOVE); }},
    {"is_maximized", [](WebviewWindow& w, const Json&) { return flag(gtk_window_is_maximized(gtk(w))); }},
    {"is_minimized", [](WebviewWindow& w, const Json&) { return flag(gdk_state(w) & GDK_WINDOW_STATE_ICONIFIED); }},
    {"is_fullscreen", [](WebviewWindow& w, const Json&) { return flag(gdk_state(w) & GDK_WINDOW_STATE_FULLSCREEN); }},
    {"center",
     [](WebviewWindow& w, const Json&) -> FacilityResult {
       GdkDisplay* display = gtk_widget_get_display(w.gtk_window());
       GdkWindow* gdk = gtk_widget_get_window(w.gtk_window());
       // Before the window is realized it has no monitor of its own, so the primary one is taken.
       GdkMonitor* m = gdk ? gdk_display_get_monitor_at_window(display, gdk) : gdk_display_get_primary_monitor(display);
       if (!m) return base::Err(std::string("the window is on no monitor"));
       GdkRectangle work;
       gdk_monitor_get_workarea(m, &work);
       int width = 0, height = 0;
       gtk_window_get_size(gtk(w), &width, &height);
       // Everything here is logical, so no scaling is needed. Adding the work area's origin keeps
       // the window on its own monitor: 800x600 in a 1920x1040 area starting at (0, 40) goes to
       // (560, 260).
       gtk_window_move(gtk(w), work.x + (work.width - width) / 2, work.y + (work.height - height) / 2);
       return done();
     }},
    {"close",
     [](WebviewWindow& w, const Json&) {
       w.close();
       return done();
     }},
    {"maximize",
     [](WebviewWindow& w, const Json&) {
       // GTK passes this on as a request to the window manager. The answer means it was asked for,
       // and `is_maximized` may still say false right afterwards.
       gtk_window_maximize(gtk(w));
       return done();
     }},
    {"unmaximize",
     [](WebviewWindow& w, const Json&) {
       gtk_window_unmaximize(gtk(w));
       return done();
     }},
    {"toggle_maximize",
     [](WebviewWindow& w, const Json&) {
       // The choice follows the state last reported to GTK, which can lag behind a request just
       // made.
       if (gtk_window_is_maximized(gtk(w))) {
         gtk_window_unmaximize(gtk(w));
       } else {
         gtk_window_maximize(gtk(w));
       }
       return done();
     }},
    {"minimize",
     [](WebviewWindow& w, const Json&) {
       gtk_window_iconify(gtk(w));
       return done();
     }},
    {"set_fullscreen",
     [](WebviewWindow& w, const Json& args) -> FacilityResult {
       auto on = framework::bool_arg(args, "fullscreen");
       if (!on.ok()) return base::Err(on.error());
       if (*on) {
         gtk_window_fullscreen(gtk(w));
       } else {
         gtk_window_unfullscreen(gtk(w));
       }
       return done();
     }},
    {"set_size",
     [](WebviewWindow& w, const Json& args) -> FacilityResult {
       auto size = size_arg(args);
       if (!size.ok()) return base::Err(size.error());
       // The size is logical while `inner_size` answers in physical pixels: setting 800x600 at
       // scale 2 reads back as 1600x1200 once applied.
       gtk_window_resize(gtk(w), size->first, size->second);
       return done();
     }},
    {"set_min_size", [](WebviewWindow& w, const Json& args) { return set_size_limit(w, args, true); }},
    {"set_max_size", [](WebviewWindow& w, const Json& args) { return set_size_limit(w, args, false); }},
    {"set_theme",
     [](WebviewWindow& w, const Json& args) -> FacilityResult {
       auto it = args.find("theme");
       // A missing or null theme leaves this false, with the same effect as "light".
       bool dark = false;
       if (it != args.end() && !it->is_null()) {
         if (!it->is_string() || (*it != "dark" && *it != "light")) {
           return base::Err(std::string("invalid args `theme`: expected \"light\", \"dark\" or null"));
         }
         dark = *it == "dark";
       }
       // The setting belongs to the screen's GtkSettings and not to one window, so the program's
       // other windows on that screen change with it.
       g_object_set(gtk_widget_get_settings(w.gtk_window()), "gtk-application-prefer-dark-theme", dark, nullptr);
       return done();
     }},
    {"start_dragging",
     [](WebviewWindow& w, const Json&) -> FacilityResult {
       auto at = pointer_position(w);
       if (!at.ok()) return base::Err(at.error());
       // Button 1 is the one whose release ends the drag. The window manager takes over from the
       // pointer's present place; outside the handling of an event the time is GDK_CURRENT_TIME.
       gtk_window_begin_move_drag(gtk(w), 1, at->first, at->second, gtk_get_current_event_time());
       return done();
     }},
    {"start_resize_dragging",
     [](WebviewWindow& w, const Json& args) -> FacilityResult {
       static const std::pair<const char*, GdkWindowEdge> kEdges[] = {
           {"North", GDK_WINDOW_EDGE_NORTH},         {"South", GDK_WINDOW_EDGE_SOUTH},
           {"East", GDK_WINDOW_EDGE_EAST},           {"West", GDK_WINDOW_EDGE_WEST},
           {"NorthEast", GDK_WINDOW_EDGE_NORTH_EAST}, {"NorthWest", GDK_WINDOW_EDGE_NORTH_WEST},
           {"SouthEast", GDK_WINDOW_EDGE_SOUTH_EAST}, {"SouthWest", GDK_WINDOW_EDGE_SOUTH_WEST}};
       auto direction = framework::string_arg(args, "direction");
       if (!direction.ok()) return base::Err(direction.error());
       for (const auto& [name, edge] : kEdges) {
         // Names are compared by content and case, so "north" matches nothing and ends in the
         // error below. The pointer is looked up only for a known direction.
         if (*direction != name) continue;
         auto at = pointer_position(w);
         if (!at.ok()) return base::Err(at.error());
         gtk_window_begin_resize_drag(gtk(w), edge, 1, at->first, at->second, gtk_get_current_event_time());
         return done();
       }
       return base::Err(std::string("invalid args `direction`: expected a window edge"));
     }},
};

}  // namespace

void register_window_facility(framework::FacilityRouter& router) {
  for (const auto& [name, op] : kOps) {
    // `op = op` copies the function into the handler; a structured binding cannot be captured by
    // its plain name in C++17.
    router.add_sync(std::string("plugin:window|") + name, [op = op](FacilityCall& call) {
      // The arguments are copied as well, so the inner function does not depend on `call`.
      return on_window(call, [op, args = call.args](WebviewWindow& w) { return op(w, args); });
    });
  }
  router.add_sync("plugin:window|get_all_windows", [](FacilityCall& call) -> FacilityResult {
    Json out = Json::array();
    // This command concerns no single window and so stays out of `kOps`. Without the windows state
    // the list is empty, not an error.
    if (auto windows = call.app.state_ptr<framework::Windows>()) {
      for (const auto& label : windows->labels()) out.push_back(label);
    }
    return out;
  });
}

}  // namespace shell::facilities
