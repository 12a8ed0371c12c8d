/*
 * Follows the main window's geometry through its events and keeps it on disk. on_window_event
 * calls capture to update the geometry in memory and save to write it, at once or after a delay.
 * One mutex guards the geometry and the recent captures, the other the file; save takes them one
 * after the other and never holds both, so a slow write does not block a capture.
 */
#include "shell/window_state/window_state_store.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include <unistd.h>

#include "framework/core/runtime.h"

namespace shell::window_state {

std::optional<WindowGeometry> WindowStateStore::load(const std::filesystem::path& path) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  // A missing file sets the error and gives none; the size is checked before anything is read.
  if (ec || size > kMaxStateFileBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return parse_geometry(text.str());
}

bool WindowStateStore::restore(framework::Window& window, const WindowGeometry& g) {
  auto monitors = window.monitors();
  if (!monitors.ok()) return false;
  // Centre of the saved rectangle; integer division truncates toward zero.
  std::int64_t px = static_cast<std::int64_t>(g.x) + static_cast<std::int64_t>(g.width) / 2;
  // Widened to 64 bits so the sum cannot overflow. A window at 120,80 of 1440 by 900 has its
  // centre at 840,530.
  std::int64_t py = static_cast<std::int64_t>(g.y) + static_cast<std::int64_t>(g.height) / 2;
  bool on_screen = false;
  for (const auto& m : *monitors) {
    // Left and top edges count, right and bottom do not, so a centre on the border of two adjacent
    // monitors belongs to one.
    if (m.left <= px && px < static_cast<std::int64_t>(m.left) + m.width && m.top <= py &&
        py < static_cast<std::int64_t>(m.top) + m.height) {
      on_screen = true;
      break;
    }
  }
  // The window is left as it is, and the saved maximized flag is not applied either.
  if (!on_screen) return false;
  (void)window.set_inner_size({g.width, g.height});
  (void)window.set_outer_position({g.x, g.y});
  return g.maximized;
}

void WindowStateStore::on_window_event(framework::Window& window, framework::WindowEvent event,
                                       framework::Runtime& runtime) {
  if (window.label() != kMainWindowLabel) return;
  switch (event) {
    case framework::WindowEvent::Moved:
    case framework::WindowEvent::Resized: {
      capture(window);
      // Moves at 0, 100 and 200 ms get numbers 1, 2 and 3. The first two timers find the count at
      // 3 and do nothing; the third saves at about 700 ms. The weak pointer lets the store go away
      // while a timer is pending.
      std::uint64_t mine = changes_.fetch_add(1) + 1;
      std::weak_ptr<WindowStateStore> weak = weak_from_this();
      runtime.run_after(kSaveDelay, [weak, mine] {
        auto self = weak.lock();
        // A later move has started its own delayed save.
        if (self && self->changes_.load() == mine) self->save();
      });
      break;
    }
    case framework::WindowEvent::CloseRequested:
      capture(window);
      save();
      break;
    // Writes the last capture without querying the destroyed window.
    case framework::WindowEvent::Destroyed:
      save();
      break;
    default:
      break;
  }
}

void WindowStateStore::capture(framework::Window& window, std::chrono::steady_clock::time_point now) {
  auto visible = window.is_visible();
  // A hidden window is not recorded, so events before it is shown leave the loaded geometry alone.
  if (!visible.ok() || !*visible) return;
  auto maximized = window.is_maximized();
  bool is_max = maximized.ok() && *maximized;
  auto minimized = window.is_minimized();
  if (minimized.ok() && *minimized) return;
  auto pos = window.outer_position();
  auto size = window.inner_size();
  std::lock_guard lock(geometry_mutex_);
  if (!is_max) {
    if (!pos.ok() || !size.ok()) return;
    geometry_ = WindowGeometry{pos->x, pos->y, size->width, size->height, false};
    recent_.push_back({now, *geometry_});
    if (recent_.size() > kRecentCaptures) recent_.pop_front();
    return;
  }
  // Maximized before any normal geometry was known: there is nothing to put the flag on.
  if (!geometry_) return;
  if (!geometry_->maximized && pos.ok() && size.ok()) {
    // Just maximized: recent normal captures of the maximized place were the maximized
    // window seen early; the last normal geometry is the one before them.
    auto shows_maximized_place = [&](const WindowGeometry& g) {
      return (g.width == size->width && g.height == size->height) || (g.x == pos->x && g.y == pos->y);
    };
    std::optional<WindowGeometry> before;
    // Say 1440x900 was captured at 0 s, 1920x1080 at 5.0 s, and the maximized state arrives at 5.1
    // s with that size. The second capture is dropped and the first, too old for the window, stops
    // the loop and becomes the geometry.
    while (!recent_.empty() && now - recent_.back().at <= kMaximizeSettle &&
           shows_maximized_place(recent_.back().geometry)) {
      recent_.pop_back();
      before = recent_.empty() ? std::nullopt : std::optional(recent_.back().geometry);
    }
    // If the loop dropped nothing, or emptied the list, the current geometry stays.
    if (before) geometry_ = before;
  }
  geometry_->maximized = true;
}

bool WindowStateStore::save() {
  std::string text;
  {
    std::lock_guard lock(geometry_mutex_);
    // Nothing captured yet counts as success, and no file is written.
    if (!geometry_) return true;
    text = serialize_geometry(*geometry_);
  }
  std::lock_guard writer(write_mutex_);
  std::error_code ec;
  std::filesystem::create_directories(path_.parent_path(), ec);
  auto tmp = path_;
  // The temporary file sits beside the target, so the rename stays on one file system; the process
  // id keeps two processes from sharing it.
  tmp += ".tmp-" + std::to_string(::getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    // Checked after the flush, so a full disk shows up here, before the rename could replace the
    // good file.
    if (!out) {
      out.close();
      std::filesystem::remove(tmp, ec);
      return false;
    }
  }
  std::filesystem::rename(tmp, path_, ec);
  if (ec) {
    std::filesystem::remove(tmp, ec);
    return false;
  }
  return true;
}

std::optional<WindowGeometry> WindowStateStore::geometry() const {
  std::lock_guard lock(geometry_mutex_);
  return geometry_;
}

}  // namespace shell::window_state
