#include "framework/gtk/window_icon.h"

#include <gtk/gtk.h>

namespace framework::gtk {
namespace {

// The sizes a window manager or task bar picks from; a scalable image is drawn at each.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

GdkPixbuf* icon_at_size(const std::string& image, int size) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int, int, gpointer wanted) {
                     const int side = GPOINTER_TO_INT(wanted);
                     gdk_pixbuf_loader_set_size(l, side, side);
                   }),
                   GINT_TO_POINTER(size));
  GdkPixbuf* out = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.data()), image.size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    out = gdk_pixbuf_loader_get_pixbuf(loader);
    if (out) g_object_ref(out);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return out;
}

}  // namespace

void set_window_icon(GtkWidget* window, const std::string& image) {
  GList* icons = nullptr;
  for (int size : kIconSizes) {
    if (GdkPixbuf* pixbuf = icon_at_size(image, size)) icons = g_list_append(icons, pixbuf);
  }
  if (!icons) return;
  gtk_window_set_icon_list(GTK_WINDOW(window), icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace framework::gtk
