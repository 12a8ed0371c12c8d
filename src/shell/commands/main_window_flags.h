// MainWindowFlags: the process-wide state of the main window's reveal: whether the
// interface has reported ready, and whether the restored geometry asks the first
// showing to maximize.
#pragma once

#include <atomic>
#include <string>

#include "base/result.h"
#include "framework/core/window.h"

namespace framework {
class AppHandle;
}

namespace shell {

inline constexpr const char* kMainWindow = "main";

class MainWindowFlags {
 public:
  void set_ready() { ready_.store(true); }
  bool ready() const { return ready_.load(); }
  void set_start_maximized() { start_maximized_.store(true); }
  // Only the first taker after a maximized restore sees true.
  bool take_start_maximized() { return start_maximized_.exchange(false); }

 private:
  std::atomic<bool> ready_{false};
  std::atomic<bool> start_maximized_{false};
};

// The main window, or null when none exists (headless runs, before setup).
std::shared_ptr<framework::Window> main_window(framework::AppHandle& app);

// show_main_window: sets the ready flag, hands the page the deep links held while it
// was down (deep_link_delivery.h), then shows, maybe maximizes and focuses the
// main window; a failing window operation is the error.
base::Result<void, std::string> show_main_window(framework::AppHandle& app);

// The reveal fallback: shows (and maybe maximizes) the main window unless the
// interface has reported ready or the window is already visible.
void reveal_if_not_ready(framework::AppHandle& app);

// The single-instance hand-over's part: restore, show, maybe maximize, focus; each
// step is tried whatever the one before gave.
void bring_main_window_forward(framework::AppHandle& app);

}  // namespace shell
