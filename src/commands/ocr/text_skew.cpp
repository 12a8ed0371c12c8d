#include "commands/ocr/text_skew.h"
#include "commands/ocr/pix_ptr.h"

#include <leptonica/allheaders.h>

#include <cmath>
#include <memory>

namespace commands::ocr {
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

namespace {

// Leptonica's clockwise turn that levels the lines of `ink`, when it finds lines.
std::optional<double> find_lean(Pix* ink) {
  l_float32 angle = 0, confidence = 0;
  if (pixFindSkewSweepAndSearch(ink, &angle, &confidence, kSweepReduction, kSearchReduction,
                                static_cast<l_float32>(kMaxSkewDegrees), static_cast<l_float32>(kSweepStepDegrees),
                                static_cast<l_float32>(kSearchPrecisionDegrees)) != 0 ||
      !std::isfinite(angle) || confidence < kMinSkewConfidence) {
    return std::nullopt;
  }
  return angle;
}

}  // namespace

std::optional<double> find_text_angle(Pix* image) {
  PixPtr ink(pixConvertTo1(image, kInkThreshold));
  if (!ink) return std::nullopt;
  // Lines across the page profile sharply as they are; lines down the page only once
  // the page is turned a quarter. Lines across win whenever they are found: text lines
  // that repeat each other's words (a form, a table) make the turned page profile
  // sharply too, by the columns they line up.
  // Leptonica answers with the clockwise turn that levels the text: the text itself
  // leans the other way.
  double text = 0;
  if (const auto across = find_lean(ink.get())) {
    text = -*across;
  } else {
    PixPtr turned(pixRotate90(ink.get(), 1));  // a quarter clockwise
    const auto down = turned ? find_lean(turned.get()) : std::nullopt;
    if (!down) return std::nullopt;
    text = -*down - 90.0;  // the turned page shows the text a quarter further on
  }
  const double quarter = std::round(text / 90.0) * 90.0;
  if (std::fabs(text - quarter) < kSkewResolutionDegrees) text = quarter;
  return text == 0.0 ? 0.0 : text;  // no negative zero
}

double normalized_degrees(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d <= -180.0) d += 360.0;
  if (d > 180.0) d -= 360.0;
  return d;
}

Pix* level_image(Pix* image, double degrees) {
  PixPtr grey(pixConvertTo8(image, 0));
  if (!grey) return nullptr;
  // Whole quarter turns exactly (counter-clockwise q quarters is 4 - q clockwise), the
  // rest as a turn of at most 45 degrees: a smaller canvas and no resampling of the
  // quarter turns. Both turn about the centre, so the boxes map back by the whole angle.
  const int quarters = static_cast<int>(std::lround(degrees / 90.0));
  const double rest = degrees - quarters * 90.0;
  const int clockwise = ((4 - quarters % 4) % 4);
  PixPtr upright(clockwise ? pixRotateOrth(grey.get(), clockwise) : pixClone(grey.get()));
  if (!upright) return nullptr;
  if (std::fabs(rest) < kSkewResolutionDegrees) return pixClone(upright.get());
  // pixRotate turns clockwise for a positive angle; the canvas grows to keep the corners.
  return pixRotate(upright.get(), static_cast<l_float32>(-rest * kRadiansPerDegree), L_ROTATE_AREA_MAP,
                   L_BRING_IN_WHITE, pixGetWidth(upright.get()), pixGetHeight(upright.get()));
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

}  // namespace commands::ocr
