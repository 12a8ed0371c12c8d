/*
 * Answers questions about the program's web views and toggles their inspector. The list is read
 * straight from `call.app`; the other commands hand `on_window` a function to run on a window. GTK
 * measures in logical pixels, so positions and sizes are multiplied by the window's scale factor
 * before they go out.
 */
#include "shell/facilities/webview_facility.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "framework/core/webview.h"
#include "shell/facilities/facility_window.h"

namespace shell::facilities {

using framework::gtk::WebviewWindow;

void register_webview_facility(framework::FacilityRouter& router) {
  router.add_sync("plugin:webview|get_all_webviews", [](FacilityCall& call) -> FacilityResult {
    Json out = Json::array();
    for (const auto& w : call.app.webviews()) out.push_back(Json{{"label", w->label()}, {"windowLabel", w->window_label()}});
    return out;
  });
  router.add_sync("plugin:webview|internal_toggle_devtools", [](FacilityCall& call) {
    return on_window(call, [](WebviewWindow& w) -> FacilityResult {
      WebKitSettings* settings = webkit_web_view_get_settings(w.web_view());
      // The inspector opens only for a view whose developer extras are on, so they are enabled
      // first.
      webkit_settings_set_enable_developer_extras(settings, TRUE);
      WebKitWebInspector* inspector = webkit_web_view_get_inspector(w.web_view());
      // An inspector that is not loaded or has been closed has no view of its own.
      if (webkit_web_inspector_get_web_view(inspector)) {
        webkit_web_inspector_close(inspector);
      } else {
        webkit_web_inspector_show(inspector);
      }
      return Json(nullptr);
    });
  });
  router.add_sync("plugin:webview|webview_position", [](FacilityCall& call) {
    return on_window(call, [](WebviewWindow& w) -> FacilityResult {
      int x = 0, y = 0;
      // The view's top left corner in the window's coordinates: 40 logical pixels down at scale 2
      // answers y = 80.
      gtk_widget_translate_coordinates(GTK_WIDGET(w.web_view()), w.gtk_window(), 0, 0, &x, &y);
      int s = gtk_widget_get_scale_factor(w.gtk_window());
      return Json{{"x", x * s}, {"y", y * s}};
    });
  });
  router.add_sync("plugin:webview|webview_size", [](FacilityCall& call) {
    return on_window(call, [](WebviewWindow& w) -> FacilityResult {
      GtkAllocation a;
      gtk_widget_get_allocation(GTK_WIDGET(w.web_view()), &a);
      int s = gtk_widget_get_scale_factor(w.gtk_window());
      return Json{{"width", a.width * s}, {"height", a.height * s}};
    });
  });
}

}  // namespace shell::facilities
