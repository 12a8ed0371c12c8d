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
// An eighth of a turn: lines on a diagonal turned this way or the other lie level.
constexpr double kDiagonalTurnDegrees = 45.0;

}  // namespace

namespace {

struct Lean {
  double degrees;     // Leptonica's clockwise turn that levels the lines
  double confidence;  // its score ratio
};

// The lean of the lines of `ink`, when it finds lines.
std::optional<Lean> find_lean(Pix* ink) {
  l_float32 angle = 0, confidence = 0;
  if (pixFindSkewSweepAndSearch(ink, &angle, &confidence, kSweepReduction, kSearchReduction,
                                static_cast<l_float32>(kMaxSkewDegrees), static_cast<l_float32>(kSweepStepDegrees),
                                static_cast<l_float32>(kSearchPrecisionDegrees)) != 0 ||
      !std::isfinite(angle) || confidence < kMinSkewConfidence) {
    return std::nullopt;
  }
  return Lean{angle, confidence};
}

// The lean of the lines of `ink` turned `degrees` clockwise, on a canvas that keeps
// every corner.
std::optional<Lean> find_lean_turned(Pix* ink, double degrees) {
  PixPtr turned(pixRotate(ink, static_cast<l_float32>(degrees * kRadiansPerDegree), L_ROTATE_SAMPLING,
                          L_BRING_IN_WHITE, pixGetWidth(ink), pixGetHeight(ink)));
  return turned ? find_lean(turned.get()) : std::nullopt;
}

}  // namespace

std::optional<double> find_text_angle(Pix* image) {
  PixPtr ink(pixConvertTo1(image, kInkThreshold));
  if (!ink) return std::nullopt;
  // Lines across the page profile sharply as they are; lines down the page only once
  // the page is turned a quarter. Lines across win whenever they are found: text lines
  // that repeat each other's words (a form, a table) make the turned page profile
  // sharply too, by the columns they line up. Lines on a diagonal lie at the edge of
  // both searches, where neither may find them: the page turned an eighth either way
  // brings them level, and the sharper of the two profiles tells which diagonal.
  // Leptonica answers with the clockwise turn that levels the text: the text itself
  // leans the other way, less the turn the searched page was given.
  double text = 0;
  if (const auto across = find_lean(ink.get())) {
    text = -across->degrees;
  } else {
    PixPtr turned(pixRotate90(ink.get(), 1));  // a quarter clockwise
    const auto down = turned ? find_lean(turned.get()) : std::nullopt;
    if (down) {
      text = -down->degrees - 90.0;
    } else {
      std::optional<double> best;
      double best_confidence = 0;
      for (double turn : {kDiagonalTurnDegrees, -kDiagonalTurnDegrees}) {
        const auto lean = find_lean_turned(ink.get(), turn);
        if (lean && lean->confidence > best_confidence) {
          best = -lean->degrees - turn;
          best_confidence = lean->confidence;
        }
      }
      if (!best) return std::nullopt;
      text = *best;
      if (text > kMaxSkewDegrees) text -= 180.0;  // the same lines, within the range answered
    }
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
