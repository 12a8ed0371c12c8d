// The window's icon from one image file (an SVG is drawn at every size a window
// manager or task bar may pick).
#pragma once

#include <optional>
#include <string>

typedef struct _GtkWidget GtkWidget;

namespace framework::gtk {

// Main thread. An image GdkPixbuf cannot read leaves the window without an icon and
// answers why.
std::optional<std::string> set_window_icon(GtkWidget* window, const std::string& image);

}  // namespace framework::gtk
