// GlibCall: asynchronous GLib steps on a private main context, bounded by a deadline.
#include "platform/secrets/glib_call.h"

namespace platform::secrets {
namespace {

// How long a cancelled step may take to report its cancellation before it is abandoned.
constexpr std::chrono::milliseconds kCancelGrace{200};
// Bound on the clean-up dispatches run when a call ends.
constexpr int kMaxDrainDispatches = 1000;

// Shared between a step's callback and its waiter. A step abandoned after the deadline
// keeps its slot: the callback, if it ever runs, frees it.
struct Slot {
  GAsyncResult* result = nullptr;
  bool abandoned = false;
};

void on_ready(GObject*, GAsyncResult* result, gpointer data) {
  auto* slot = static_cast<Slot*>(data);
  if (slot->abandoned) {
    delete slot;
    return;
  }
  slot->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean on_timer(gpointer data) {
  *static_cast<bool*>(data) = true;
  return G_SOURCE_REMOVE;
}

// Iterates `context` until the slot has a result or `until` has passed.
void iterate_until(GMainContext* context, Slot* slot, std::chrono::steady_clock::time_point until) {
  while (!slot->result) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    bool expired = false;
    GSource* timer = g_timeout_source_new(static_cast<guint>(left.count()));
    g_source_set_callback(timer, on_timer, &expired, nullptr);
    g_source_attach(timer, context);
    while (!slot->result && !expired) g_main_context_iteration(context, TRUE);
    g_source_destroy(timer);
    g_source_unref(timer);
  }
}

}  // namespace

GlibCall::GlibCall(std::chrono::milliseconds timeout)
    : timeout_(timeout),
      deadline_(std::chrono::steady_clock::now() + timeout),
      context_(g_main_context_new()),
      cancellable_(g_cancellable_new()) {}

GlibCall::~GlibCall() {
  // Objects released by the call's steps leave clean-up work (signal subscriptions, for
  // instance) queued on this context; run it so that it is not lost with the context.
  for (int i = 0; i < kMaxDrainDispatches && g_main_context_iteration(context_, FALSE); ++i) {
  }
  g_object_unref(cancellable_);
  g_main_context_unref(context_);
}

GRef<GAsyncResult> GlibCall::run(const Start& start) {
  auto* slot = new Slot();
  g_main_context_push_thread_default(context_);
  start(cancellable_, on_ready, slot);
  iterate_until(context_, slot, deadline_);
  if (!slot->result) {
    g_cancellable_cancel(cancellable_);
    iterate_until(context_, slot, std::chrono::steady_clock::now() + kCancelGrace);
  }
  g_main_context_pop_thread_default(context_);
  if (!slot->result) {
    slot->abandoned = true;
    return GRef<GAsyncResult>();
  }
  GRef<GAsyncResult> result(slot->result);
  delete slot;
  // A step that completed only after the cancel still counts as late.
  if (g_cancellable_is_cancelled(cancellable_)) return GRef<GAsyncResult>();
  return result;
}

}  // namespace platform::secrets
