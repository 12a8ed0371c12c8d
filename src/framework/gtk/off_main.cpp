/*
 * Wraps a pair of callbacks in a GTask: the first runs on a GIO worker thread, and the task's
 * completion then runs the second on the creator's context. Exceptions stop at a guard, since they
 * must not unwind through GLib's C frames, so the continuation runs even when the work threw.
 */
#include "framework/gtk/off_main.h"

#include <cstdio>
#include <exception>
#include <utility>

#include <gio/gio.h>

namespace framework::gtk {

namespace {

struct Job {
  std::function<void()> work;
  std::function<void()> done;
};

void guarded(const std::function<void()>& f, const char* what) {
  if (!f) return;
  try {
    f();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s failed: %s\n", what, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s failed\n", what);
  }
}

void run_work(GTask*, gpointer, gpointer data, GCancellable*) {
  guarded(static_cast<Job*>(data)->work, "background work");
}

void run_done(GObject*, GAsyncResult* result, gpointer) {
  auto* job = static_cast<Job*>(g_task_get_task_data(G_TASK(result)));
  guarded(job->done, "background work's continuation");
}

}  // namespace

void run_off_main(std::function<void()> work, std::function<void()> done) {
  // The task answers on the thread-default context of its creator: the main loop.
  GTask* task = g_task_new(nullptr, nullptr, run_done, nullptr);
  // The task owns the Job and deletes it when the task is finalized, after run_done has used it.
  g_task_set_task_data(task, new Job{std::move(work), std::move(done)},
                       [](gpointer p) { delete static_cast<Job*>(p); });
  g_task_run_in_thread(task, run_work);
  // The running task holds its own reference until completion.
  g_object_unref(task);
}

}  // namespace framework::gtk
