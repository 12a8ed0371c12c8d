// GlibCall: runs the asynchronous steps of one D-Bus conversation on the calling thread
// with one deadline for all of them.
//
// libsecret's synchronous calls can block without limit (an absent or wedged service, a
// prompt nobody answers). Here every step is started with its asynchronous form on a main
// context private to the call, and the context is iterated only until the step completes or
// the deadline passes; a late step is cancelled and abandoned. Internal to this module.
#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>

namespace platform::secrets {

// Owns one reference to a GObject.
template <typename T>
class GRef {
 public:
  GRef() = default;
  explicit GRef(T* object) : object_(object) {}
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  GRef(GRef&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  GRef& operator=(GRef&& other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GRef() {
    if (object_) g_object_unref(object_);
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

class GlibCall {
 public:
  using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

  explicit GlibCall(std::chrono::milliseconds timeout);
  ~GlibCall();
  GlibCall(const GlibCall&) = delete;
  GlibCall& operator=(const GlibCall&) = delete;

  // Starts one step and waits for its result; an empty result when the deadline passed.
  GRef<GAsyncResult> run(const Start& start);

  std::chrono::milliseconds timeout() const { return timeout_; }

 private:
  std::chrono::milliseconds timeout_;
  std::chrono::steady_clock::time_point deadline_;
  GMainContext* context_;
  GCancellable* cancellable_;
};

}  // namespace platform::secrets
