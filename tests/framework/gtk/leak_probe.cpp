// A GTK program that leaks one block of its own from a callback the main loop runs,
// or nothing: the GUI tests' leak suppressions must report the first and pass the
// second. `leak_probe none|idle|timeout|signal` names where the leak is made.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t kLeakBytes = 96;

// A leak the compiler cannot take away: the block is stored and then forgotten.
void* volatile g_last_block = nullptr;
void leak_a_block() {
  g_last_block = ::operator new(kLeakBytes);
  g_last_block = nullptr;
}

struct Probe {
  const char* mode;
  GtkWidget* window = nullptr;
};

gboolean on_idle(gpointer data) {
  if (std::strcmp(static_cast<Probe*>(data)->mode, "idle") == 0) leak_a_block();
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

gboolean on_timeout(gpointer) {
  leak_a_block();
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

// A signal handler: GTK emits "draw" from inside the loop, when the window paints.
gboolean on_draw(GtkWidget* widget, cairo_t*, gpointer) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_draw), nullptr);
  leak_a_block();
  gtk_main_quit();
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: leak_probe none|idle|timeout|signal\n");
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "leak_probe: no display\n");
    return 2;
  }
  Probe probe{argv[1]};
  // A window, so that the run holds what GTK keeps for a program that shows one.
  probe.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (std::strcmp(probe.mode, "signal") == 0) {
    g_signal_connect(probe.window, "draw", G_CALLBACK(on_draw), nullptr);
  } else if (std::strcmp(probe.mode, "timeout") == 0) {
    g_timeout_add(1, on_timeout, nullptr);
  } else {
    g_idle_add(on_idle, &probe);
  }
  gtk_widget_show_all(probe.window);
  gtk_main();
  gtk_widget_destroy(probe.window);
  return 0;
}
