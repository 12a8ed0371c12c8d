// The angle of a page's text and its removal before recognition.
//
// Tesseract reads text lines that lean a few degrees but loses them beyond that, so a
// turned image is made level first and the boxes found in the level image are turned
// back into the image's own pixel space. Leptonica's projection-profile search finds
// the lines' lean within a quarter turn either way; a page where it finds no lines is
// searched again turned by a quarter, for lines down the page, and then turned an
// eighth either way, for lines on a diagonal (the edge of both). Whether the text
// stands on its head the profile cannot tell: recognition decides that (see
// recognize_image.cpp).
#pragma once

#include <optional>

struct Pix;

namespace commands::ocr {

// The widest lean searched for in one orientation, in degrees either way; with the
// quarter-turned search this covers every angle up to a half turn.
inline constexpr double kMaxSkewDegrees = 45.0;
// Below this confidence of the search (Leptonica's score ratio) the text has no
// reliable angle: too little of it, or no lines at all.
inline constexpr double kMinSkewConfidence = 3.0;

// The angle of the text lines in degrees, clockwise from horizontal in the image
// (y downwards), in (-135, 45]; none when no reliable angle is found. Text at `a` and
// at `a` + 180 give the same answer.
std::optional<double> find_text_angle(Pix* image);

// The angle in (-180, 180].
double normalized_degrees(double degrees);

// `image` turned by `degrees` counter-clockwise, so that text at that angle becomes
// level, on a canvas large enough to lose no pixel; null on failure. The caller owns it.
Pix* level_image(Pix* image, double degrees);

// Maps points of the level image back into the original one.
class LevelToImage {
 public:
  LevelToImage(double degrees, int image_width, int image_height, int level_width, int level_height);
  void map(double x, double y, double& out_x, double& out_y) const;

 private:
  double cos_, sin_;
  double image_cx_, image_cy_, level_cx_, level_cy_;
};

}  // namespace commands::ocr
