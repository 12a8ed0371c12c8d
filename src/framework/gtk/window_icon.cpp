/*
 * Decodes one in-memory image once per icon size and gives the window the resulting list; an error
 * text comes back only when no size could be decoded.
 */
#include "framework/gtk/window_icon.h"

#include <gtk/gtk.h>

namespace framework::gtk {
namespace {

// The sizes a window manager or task bar picks from; a scalable image is drawn at each.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

GdkPixbuf* icon_at_size(const std::string& image, int size, std::string& why) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  g_signal_connect(loader, "size-prepared", G_CALLBACK(+[](GdkPixbufLoader* l, int, int, gpointer wanted) {
                     // Runs before the pixels are decoded, so a vector image is drawn at this
                     // size. Proportions are not kept: 200x100 becomes 48x48 for size 48.
                     const int side = GPOINTER_TO_INT(wanted);
                     gdk_pixbuf_loader_set_size(l, side, side);
                   }),
                   GINT_TO_POINTER(size));
  GdkPixbuf* out = nullptr;
  GError* error = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(image.data()), image.size(), &error) &&
      gdk_pixbuf_loader_close(loader, &error)) {
    out = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns the pixbuf, so this reference keeps it alive past the unref below.
    if (out) g_object_ref(out);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  if (!out) why = error && error->message ? error->message : "the image gives no picture";
  if (error) g_error_free(error);
  g_object_unref(loader);
  return out;
}

}  // namespace

std::optional<std::string> set_window_icon(GtkWidget* window, const std::string& image) {
  if (image.empty()) return std::string("the image is empty");
  GList* icons = nullptr;
  std::string why;
  for (int size : kIconSizes) {
    if (GdkPixbuf* pixbuf = icon_at_size(image, size, why)) icons = g_list_append(icons, pixbuf);
  }
  // Sizes that failed are skipped; `why` holds the last failure.
  if (!icons) return why;
  gtk_window_set_icon_list(GTK_WINDOW(window), icons);
  // GTK holds its own references, so ours are dropped.
  g_list_free_full(icons, g_object_unref);
  return std::nullopt;
}

}  // namespace framework::gtk
