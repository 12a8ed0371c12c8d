// The window's icon from one image file (an SVG is drawn at every size a window
// manager or task bar may pick).
#pragma once

#include <string>

typedef struct _GtkWidget GtkWidget;

namespace framework::gtk {

// Main thread. An image GdkPixbuf cannot read leaves the window without an icon.
void set_window_icon(GtkWidget* window, const std::string& image);

}  // namespace framework::gtk
