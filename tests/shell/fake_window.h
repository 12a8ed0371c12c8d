// A scripted window for the shell's tests: geometry and states are plain fields, and
// every operation is counted.
#pragma once

#include <string>
#include <vector>

#include "framework/core/window.h"

namespace shell_test {

// Setters write the same fields the getters read, so a test can drive the window through the
// interface or by assigning fields between calls. Nothing here raises window events; a test hands
// those to the code under test itself. Only show, maximize and set_focus keep a counter.
class FakeWindow : public framework::Window {
 public:
  explicit FakeWindow(std::string label = "main") : label_(std::move(label)) {}
  std::string label() const override { return label_; }

  Result<bool> is_visible() override { return visible; }
  Result<bool> is_maximized() override { return maximized; }
  Result<bool> is_minimized() override { return minimized; }
  Result<void> show() override {
    // Counted before the failure check, so a failed show still raises the count while visible
    // keeps its old value.
    ++shows;
    if (fail_show) return base::Err(std::string("show failed"));
    visible = true;
    return base::Ok();
  }
  Result<void> hide() override {
    visible = false;
    return base::Ok();
  }
  Result<void> maximize() override {
    ++maximizes;
    // Position and size stay as they were; a test that wants a maximized place assigns them
    // itself.
    maximized = true;
    return base::Ok();
  }
  Result<void> unminimize() override {
    minimized = false;
    return base::Ok();
  }
  Result<void> set_focus() override {
    ++focuses;
    return base::Ok();
  }
  // Outer and inner position are the same field, so the window behaves as if it had no frame.
  Result<framework::PhysicalPosition> outer_position() override { return position; }
  Result<framework::PhysicalPosition> inner_position() override { return position; }
  Result<framework::PhysicalSize> inner_size() override { return size; }
  Result<void> set_inner_size(framework::PhysicalSize s) override {
    size = s;
    return base::Ok();
  }
  Result<void> set_outer_position(framework::PhysicalPosition p) override {
    position = p;
    return base::Ok();
  }
  Result<double> scale_factor() override { return 1.0; }
  Result<std::vector<framework::MonitorRect>> monitors() override { return monitor_list; }
  Result<framework::NativeWindowHandle> native_handle() override { return framework::NativeWindowHandle{}; }

  bool visible = true, maximized = false, minimized = false, fail_show = false;
  framework::PhysicalPosition position{100, 50};
  framework::PhysicalSize size{1440, 900};
  // One monitor at the origin, given as x, y, width and height.
  std::vector<framework::MonitorRect> monitor_list{{0, 0, 1920, 1080}};
  int shows = 0, maximizes = 0, focuses = 0;

 private:
  std::string label_;
};

}  // namespace shell_test
