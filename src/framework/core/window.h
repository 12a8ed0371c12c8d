// Window: what commands and the shell's handlers know of a native window, in
// physical pixels. The GTK adapter provides one per window and forwards every call to
// the main thread; tests provide fakes. Windows lists the open windows by label.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace framework {

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct MonitorRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The native handle behind a window: an X11 window id, or a kind without one.
struct NativeWindowHandle {
  enum class Kind { X11, Wayland, Other } kind = Kind::Other;
  std::uint64_t xid = 0;
};

enum class WindowEvent { Moved, Resized, CloseRequested, Destroyed, ThemeChanged, Other };

class Window {
 public:
  template <typename T>
  using Result = base::Result<T, std::string>;

  virtual ~Window() = default;
  virtual std::string label() const = 0;

  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_maximized() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> hide() = 0;
  virtual Result<void> maximize() = 0;
  virtual Result<void> unminimize() = 0;
  virtual Result<void> set_focus() = 0;

  // Top-left corner of the frame, on the screen.
  virtual Result<PhysicalPosition> outer_position() = 0;
  // Top-left corner of the client area, on the screen.
  virtual Result<PhysicalPosition> inner_position() = 0;
  virtual Result<PhysicalSize> inner_size() = 0;
  virtual Result<void> set_inner_size(PhysicalSize size) = 0;
  virtual Result<void> set_outer_position(PhysicalPosition position) = 0;
  virtual Result<double> scale_factor() = 0;
  virtual Result<std::vector<MonitorRect>> monitors() = 0;
  virtual Result<NativeWindowHandle> native_handle() = 0;
};

// The open windows, registered as a shared state by the window toolkit's adapter.
class Windows {
 public:
  void add(std::shared_ptr<Window> window) {
    std::lock_guard lock(mutex_);
    windows_.push_back(std::move(window));
  }
  void remove(std::string_view label) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const auto& w) { return w->label() == label; });
  }
  std::vector<std::string> labels() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& w : windows_) out.push_back(w->label());
    return out;
  }
  std::shared_ptr<Window> get(std::string_view label) const {
    std::lock_guard lock(mutex_);
    for (const auto& w : windows_) {
      if (w->label() == label) return w;
    }
    return nullptr;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<Window>> windows_;
};

}  // namespace framework
