#include "framework/gtk/main_thread.h"

#include <cstdio>
#include <exception>

#include <glib.h>
#include <unistd.h>

namespace framework::gtk {

namespace {

gboolean run_posted(gpointer data) {
  std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(data));
  try {
    (*f)();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "main thread: a posted task failed: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "main thread: a posted task failed\n");
  }
  return G_SOURCE_REMOVE;
}

}  // namespace

void post_to_main(std::function<void()> f) {
  auto* task = new std::function<void()>(std::move(f));
  // Idle sources of one priority on one context run in the order they were added. From
  // another thread the task is always queued: g_main_context_invoke would run it on the
  // calling thread whenever the GTK thread is between loops (nobody owns the context
  // then), and GTK and WebKit abort on widget work off their thread.
  if (on_gtk_thread()) {
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_posted, task, nullptr);
  } else {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, task, nullptr);
  }
}

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()) != 0; }

bool on_gtk_thread() { return ::gettid() == ::getpid(); }

}  // namespace framework::gtk
