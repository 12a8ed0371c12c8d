// The X11 sampler opens its own display connection per call, so it shares no Xlib
// state with the window toolkit. Rectangles that do not lie wholly on the root window
// are skipped rather than copied: XGetImage would fail with an X error, and the
// process's X error handler belongs to the toolkit.
#include "platform/screen/screen_sampler.h"

#include <cmath>
#include <limits>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace platform::screen {

namespace {

// Averages the colours the root window shows inside rectangles of a client area. sample_x11 finds
// the top-level window that holds the caller's, turns each logical rectangle into root coordinates
// with to_screen_rect, and skips those that leave the root or show another window at one of three
// probe points. The pixels of the others go through add_image into one ColourSums, so a large
// rectangle weighs more in the mean than a small one.
std::int32_t saturate(double v) {
  if (std::isnan(v)) return 0;
  double r = std::round(v);
  // Both limits are compared as doubles before the cast, because casting an out-of-range double to
  // an integer is undefined. Infinities end here too.
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

std::int32_t add_saturating(std::int32_t a, std::int32_t b) {
  std::int64_t s = static_cast<std::int64_t>(a) + b;
  if (s > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (s < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(s);
}

// The child of the root window that holds `w` (the frame when a window manager
// reparents it).
::Window top_level(Display* d, ::Window w) {
  ::Window root = DefaultRootWindow(d);
  // Climbs one parent per round trip. The bound stops the walk after 64 levels, and 0 then means
  // "not found", as it does for a failed query.
  for (int guard = 0; guard < 64; ++guard) {
    ::Window r = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, w, &r, &parent, &children, &n)) return 0;
    if (children) XFree(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
  return 0;
}

::Window top_level_at(Display* d, int x, int y) {
  ::Window root = DefaultRootWindow(d);
  int dx = 0, dy = 0;
  ::Window child = 0;
  // Root to root leaves the coordinates unchanged; the call is made for `child`, the mapped child
  // of the root at that point, or 0 over the bare root.
  if (!XTranslateCoordinates(d, root, root, x, y, &dx, &dy, &child)) return 0;
  return child;
}

unsigned channel(unsigned long pixel, unsigned long mask) {
  // Without this return the loop below would never find a set bit and never end.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1UL) == 0) ++shift;
  unsigned long v = (pixel & mask) >> shift;
  unsigned long max = mask >> shift;
  // Stretches narrower channels to 0..255: with mask 0xF800 the shift is 11 and max is 31, so 31
  // becomes 255 and 16 becomes 16 * 255 / 31 = 131.
  return static_cast<unsigned>(max == 255 ? v : v * 255 / max);
}

void add_image(XImage* img, ColourSums& sums) {
  for (int row = 0; row < img->height; ++row) {
    for (int col = 0; col < img->width; ++col) {
      unsigned long p = XGetPixel(img, col, row);
      sums.red += channel(p, img->red_mask);
      sums.green += channel(p, img->green_mask);
      sums.blue += channel(p, img->blue_mask);
    }
  }
  sums.pixels += static_cast<std::uint64_t>(img->width) * static_cast<std::uint64_t>(img->height);
}

}  // namespace

std::optional<ScreenRect> to_screen_rect(const LogicalRect& rect, double scale, std::int32_t inner_x,
                                         std::int32_t inner_y) {
  ScreenRect r{saturate(rect[0] * scale), saturate(rect[1] * scale), saturate(rect[2] * scale),
               saturate(rect[3] * scale)};
  // Tested after rounding: at scale 1 a width of 0.4 becomes 0 and is dropped, while 0.5 becomes 1
  // and stays.
  if (r.width <= 0 || r.height <= 0) return std::nullopt;
  r.left = add_saturating(r.left, inner_x);
  r.top = add_saturating(r.top, inner_y);
  return r;
}

std::optional<MeanColour> ColourSums::mean() const {
  if (pixels == 0) return std::nullopt;
  double n = static_cast<double>(pixels);
  return MeanColour{static_cast<double>(red) / n, static_cast<double>(green) / n, static_cast<double>(blue) / n};
}

std::optional<MeanColour> sample_x11(std::uint64_t xid, std::int32_t inner_x, std::int32_t inner_y, double scale,
                                     const std::vector<LogicalRect>& rects) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return std::nullopt;
  ColourSums sums;
  ::Window root = DefaultRootWindow(d);
  XWindowAttributes root_attrs;
  ::Window own = top_level(d, static_cast<::Window>(xid));
  if (own != 0 && XGetWindowAttributes(d, root, &root_attrs)) {
    for (const auto& logical : rects) {
      auto r = to_screen_rect(logical, scale, inner_x, inner_y);
      if (!r) continue;
      // Summed in 64 bits, since a saturated left plus a width can exceed 32 bits.
      std::int64_t right = static_cast<std::int64_t>(r->left) + r->width;
      std::int64_t bottom = static_cast<std::int64_t>(r->top) + r->height;
      // The right and bottom edges are exclusive: left 1900 with width 20 just fits a root 1920
      // wide. Past this check the int sums for the probes cannot overflow.
      if (r->left < 0 || r->top < 0 || right > root_attrs.width || bottom > root_attrs.height) continue;
      const int probes[3][2] = {{r->left, r->top},
                                {r->left + r->width / 2, r->top + r->height / 2},
                                {r->left + r->width - 1, r->top + r->height - 1}};
      bool covered = true;
      for (const auto& p : probes) {
        if (top_level_at(d, p[0], p[1]) != own) covered = false;
      }
      if (!covered) continue;
      XImage* img = XGetImage(d, root, r->left, r->top, static_cast<unsigned>(r->width),
                              static_cast<unsigned>(r->height), AllPlanes, ZPixmap);
      if (!img) continue;
      if (img->height == r->height) add_image(img, sums);
      XDestroyImage(img);
    }
  }
  // The loop leaves a rectangle with continue, never with return, so the connection is closed here
  // on each path that opened it.
  XCloseDisplay(d);
  return sums.mean();
}

}  // namespace platform::screen
