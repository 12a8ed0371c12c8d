// Screen sampling: the mean colour the screen shows inside rectangles of a window's
// client area, counting only rectangles that the window itself covers. X11 only; on
// other display servers nothing is sampled.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform::screen {

// [x, y, width, height] in logical pixels, relative to the client area.
using LogicalRect = std::array<double, 4>;
using MeanColour = std::array<double, 3>;

struct ScreenRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// Scales by `scale` (halves away from zero, saturating to 32 bits, NaN as 0) and moves
// the rectangle to the client area's screen position; none for an empty result.
std::optional<ScreenRect> to_screen_rect(const LogicalRect& rect, double scale, std::int32_t inner_x,
                                         std::int32_t inner_y);

// Per-channel sums over sampled pixels; the mean is none when nothing was sampled.
struct ColourSums {
  std::uint64_t red = 0, green = 0, blue = 0, pixels = 0;
  std::optional<MeanColour> mean() const;
};

// Samples on the X display named by $DISPLAY; `xid` is the calling window.
// Blocking: run it on the blocking pool.
std::optional<MeanColour> sample_x11(std::uint64_t xid, std::int32_t inner_x, std::int32_t inner_y, double scale,
                                     const std::vector<LogicalRect>& rects);

}  // namespace platform::screen
