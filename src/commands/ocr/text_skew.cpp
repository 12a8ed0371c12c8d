#include "commands/ocr/text_skew.h"
#include "commands/ocr/pix_ptr.h"

#include <leptonica/allheaders.h>

#include <cmath>
#include <memory>

namespace ocr {
namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
// Grey level below which a pixel counts as ink for the search.
constexpr int kInkThreshold = 130;
// Leptonica's usual search: a coarse sweep at 1/4 size in 1-degree steps, then a binary
// search at 1/2 size down to 0.01 degrees.
constexpr int kSweepReduction = 4;
constexpr int kSearchReduction = 2;
constexpr double kSweepStepDegrees = 1.0;
constexpr double kSearchPrecisionDegrees = 0.01;
// What the search measures on level text drawn cleanly: the angle is known to about
// this much, so less counts as level.
constexpr double kSkewResolutionDegrees = 0.1;

}  // namespace

std::optional<double> find_text_angle(Pix* image) {
  PixPtr ink(pixConvertTo1(image, kInkThreshold));
  if (!ink) return std::nullopt;
  l_float32 angle = 0, confidence = 0;
  if (pixFindSkewSweepAndSearch(ink.get(), &angle, &confidence, kSweepReduction, kSearchReduction,
                                static_cast<l_float32>(kMaxSkewDegrees), static_cast<l_float32>(kSweepStepDegrees),
                                static_cast<l_float32>(kSearchPrecisionDegrees)) != 0) {
    return std::nullopt;
  }
  if (!std::isfinite(angle) || confidence < kMinSkewConfidence) return std::nullopt;
  if (std::fabs(angle) < kSkewResolutionDegrees) return 0.0;
  // Leptonica answers with the clockwise turn that levels the text: the text itself
  // leans the other way.
  return -static_cast<double>(angle);
}

Pix* level_image(Pix* image, double degrees) {
  PixPtr grey(pixConvertTo8(image, 0));
  if (!grey) return nullptr;
  // pixRotate turns clockwise for a positive angle; the canvas grows to keep the corners.
  return pixRotate(grey.get(), static_cast<l_float32>(-degrees * kRadiansPerDegree), L_ROTATE_AREA_MAP,
                   L_BRING_IN_WHITE, pixGetWidth(grey.get()), pixGetHeight(grey.get()));
}

LevelToImage::LevelToImage(double degrees, int image_width, int image_height, int level_width, int level_height)
    : cos_(std::cos(degrees * kRadiansPerDegree)),
      sin_(std::sin(degrees * kRadiansPerDegree)),
      image_cx_(image_width * 0.5),
      image_cy_(image_height * 0.5),
      level_cx_(level_width * 0.5),
      level_cy_(level_height * 0.5) {}

void LevelToImage::map(double x, double y, double& out_x, double& out_y) const {
  const double dx = x - level_cx_, dy = y - level_cy_;
  out_x = image_cx_ + dx * cos_ - dy * sin_;
  out_y = image_cy_ + dx * sin_ + dy * cos_;
}

}  // namespace ocr
