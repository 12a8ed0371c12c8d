// WindowStateStore: the main window's last normal geometry, kept in memory and in
// roaming/window-state.json, restored at start where a monitor still shows it.
//
// Moves and resizes save 500 ms after the last change; closing saves at once. Saves
// may start on the main thread and on runtime workers at nearly the same time: they
// take one writer lock and replace the file by rename, so a reader never sees two
// saves mixed.
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "framework/core/window.h"
#include "shell/window_state/window_geometry.h"

namespace framework {
class Runtime;
}

namespace shell::window_state {

inline constexpr std::chrono::milliseconds kSaveDelay{500};
inline constexpr const char* kMainWindowLabel = "main";
inline constexpr const char* kWindowStateFile = "window-state.json";
// A larger file is not a geometry; reading stops there.
inline constexpr std::uintmax_t kMaxStateFileBytes = 64 * 1024;
// A window manager may configure a window for its maximized place (its size, or its
// position) before it marks it maximized, so the store briefly sees the maximized
// window as a normal one. Normal captures this recent that already show the maximized
// place are undone when the maximized state arrives.
inline constexpr std::chrono::milliseconds kMaximizeSettle{2000};
// Normal geometries kept for that, newest last.
inline constexpr std::size_t kRecentCaptures = 16;

class WindowStateStore : public std::enable_shared_from_this<WindowStateStore> {
 public:
  WindowStateStore(std::filesystem::path path, std::optional<WindowGeometry> geometry)
      : path_(std::move(path)), geometry_(geometry) {
    // The loaded geometry is the floor no early capture can undo.
    if (geometry_) {
      WindowGeometry normal = *geometry_;
      normal.maximized = false;
      recent_.push_back({std::chrono::steady_clock::time_point{}, normal});
    }
  }

  // Reads and parses the file; every failure gives none.
  static std::optional<WindowGeometry> load(const std::filesystem::path& path);

  // Puts the window back when the rectangle's centre lies on a monitor; returns the
  // saved maximized flag then, false otherwise.
  static bool restore(framework::Window& window, const WindowGeometry& geometry);

  // The window-state handler: only the window "main" is handled.
  void on_window_event(framework::Window& window, framework::WindowEvent event, framework::Runtime& runtime);

  // Records the window's geometry: a normal window's in full, a maximized window's
  // only as the maximized flag on the last normal geometry.
  void capture(framework::Window& window,
               std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());
  // Writes the in-memory geometry; false (and nothing changes) on failure.
  bool save();

  std::optional<WindowGeometry> geometry() const;
  std::uint64_t change_count() const { return changes_.load(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  mutable std::mutex geometry_mutex_;
  std::optional<WindowGeometry> geometry_;
  struct NormalCapture {
    std::chrono::steady_clock::time_point at;
    WindowGeometry geometry;
  };
  std::deque<NormalCapture> recent_;  // under geometry_mutex_
  std::atomic<std::uint64_t> changes_{0};
  std::mutex write_mutex_;  // one writer at a time
};

}  // namespace shell::window_state
