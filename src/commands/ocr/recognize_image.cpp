// The image's sides are read from its header before anything is decoded, so an image
// too large for the engine costs no decoding; the payload's Base64 length is bounded
// before that. A skewed page is levelled before recognition (text_skew.h) and the boxes
// are turned back into the image's pixel space, each word as the axis-aligned hull of
// its turned box.
#include "commands/ocr/recognize_image.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "base/text/base64.h"
#include "commands/ocr/engine_pool.h"
#include "commands/ocr/ocr_language.h"
#include "commands/ocr/openmp_limit.h"
#include "commands/ocr/pix_ptr.h"
#include "commands/ocr/text_skew.h"

namespace commands::ocr {
namespace {

constexpr int kAssumedDpi = 300;
// A mean word confidence below this reads text that may stand on its head; level text
// the right way up reads at 80 and more, on its head below 40.
constexpr int kUprightConfidence = 60;
constexpr const char* kUndecodable = "the image data could not be decoded";
// Within this of a diagonal, lines and the columns their words make are hard to tell
// apart by their profiles.
constexpr double kDiagonalMarginDegrees = 3.0;

bool is_near_diagonal(double degrees) {
  const double within_quarter = std::fabs(std::remainder(degrees, 90.0));
  return std::fabs(within_quarter - 45.0) <= kDiagonalMarginDegrees;
}

struct ChosenEngine {
  std::string model;
  std::string tag;
  EnginePool::Engine engine;
};

std::optional<ChosenEngine> choose_engine(const std::vector<std::string>& requested, EnginePool& pool) {
  auto try_tags = [&pool](const std::vector<std::string>& tags) -> std::optional<ChosenEngine> {
    for (const auto& tag : tags) {
      auto model = traineddata_for_tag(tag);
      if (!model) continue;
      std::error_code ec;
      if (!std::filesystem::is_regular_file(pool.tessdata() / (*model + ".traineddata"), ec)) continue;
      auto engine = pool.take(*model);
      if (engine) return ChosenEngine{*model, tag, std::move(engine)};
    }
    return std::nullopt;
  };
  if (auto chosen = try_tags(requested)) return chosen;
  return try_tags(environment_language_tags());
}

std::string take_text(char* text) {
  std::unique_ptr<char[]> owned(text);
  std::string out = text ? text : "";
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

// The word's box in the image: its corners in the level image mapped back, and the
// axis-aligned hull of those.
OcrWordBox image_box(int left, int top, int right, int bottom, const LevelToImage* back) {
  OcrWordBox box;
  if (!back) {
    box.x = left;
    box.y = top;
    box.w = right - left;
    box.h = bottom - top;
    return box;
  }
  const double corners[4][2] = {{double(left), double(top)},
                                {double(right), double(top)},
                                {double(right), double(bottom)},
                                {double(left), double(bottom)}};
  double min_x = std::numeric_limits<double>::max(), min_y = min_x;
  double max_x = -min_x, max_y = -min_x;
  for (const auto& c : corners) {
    double x = 0, y = 0;
    back->map(c[0], c[1], x, y);
    if (!std::isnan(x)) min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    if (!std::isnan(y)) min_y = std::min(min_y, y), max_y = std::max(max_y, y);
  }
  box.x = min_x;
  box.y = min_y;
  box.w = max_x - min_x;
  box.h = max_y - min_y;
  return box;
}

std::vector<OcrLineOut> read_lines(tesseract::TessBaseAPI& api, const LevelToImage* back) {
  std::vector<OcrLineOut> lines;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return lines;
  constexpr auto kLine = tesseract::RIL_TEXTLINE;
  constexpr auto kWord = tesseract::RIL_WORD;
  do {
    if (it->Empty(kWord)) continue;
    if (lines.empty() || it->IsAtBeginningOf(kLine)) {
      OcrLineOut line;
      line.text = take_text(it->GetUTF8Text(kLine));
      lines.push_back(std::move(line));
    }
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!it->BoundingBox(kWord, &left, &top, &right, &bottom)) continue;
    OcrWordBox word = image_box(left, top, right, bottom, back);
    word.text = take_text(it->GetUTF8Text(kWord));
    lines.back().words.push_back(std::move(word));
  } while (it->Next(kWord));

  std::vector<OcrLineOut> kept;
  for (auto& line : lines) {
    if (line.words.empty()) continue;
    double min_x = std::numeric_limits<double>::max(), min_y = min_x;
    double max_x = -min_x, max_y = -min_x;
    for (const auto& w : line.words) {
      min_x = std::min(min_x, w.x);
      min_y = std::min(min_y, w.y);
      max_x = std::max(max_x, w.x + w.w);
      max_y = std::max(max_y, w.y + w.h);
    }
    line.quad = {min_x, min_y, max_x, min_y, max_x, max_y, min_x, max_y};
    kept.push_back(std::move(line));
  }
  return kept;
}

struct Reading {
  double degrees = 0;
  int confidence = 0;  // Tesseract's mean word confidence, 0 to 100
  std::vector<OcrLineOut> lines;
};

// Recognises `image` turned level for text at `degrees`, with the boxes in the image.
base::Result<Reading, std::string> read_turned(tesseract::TessBaseAPI& api, Pix* image, double degrees) {
  PixPtr level;
  std::optional<LevelToImage> back;
  if (std::fabs(degrees) > kAngleThreshold) {
    level.reset(level_image(image, degrees));
    if (!level) return base::Err(std::string(kUndecodable));
    back.emplace(degrees, pixGetWidth(image), pixGetHeight(image), pixGetWidth(level.get()), pixGetHeight(level.get()));
  }
  Pix* read = level ? level.get() : image;
  if (pixGetXRes(read) <= 0 || pixGetYRes(read) <= 0) pixSetResolution(read, kAssumedDpi, kAssumedDpi);
  api.SetImage(read);
  if (api.Recognize(nullptr) != 0) return base::Err(std::string("text recognition failed"));
  Reading reading;
  reading.degrees = degrees;
  reading.confidence = api.MeanTextConf();
  reading.lines = read_lines(api, back ? &*back : nullptr);
  return reading;
}

nlohmann::ordered_json number_or_null(double v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nullptr; }

base::Result<OcrImageResult, std::string> recognize_image_here(std::string_view image_bytes,
                                                               const std::vector<std::string>& languages,
                                                               EnginePool& pool) {
  const auto* data = reinterpret_cast<const l_uint8*>(image_bytes.data());
  l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, iscmap = 0;
  if (image_bytes.empty() || pixReadHeaderMem(data, image_bytes.size(), &format, &width, &height, &bps, &spp, &iscmap) != 0) {
    return base::Err(std::string(kUndecodable));
  }
  if (width <= 0 || height <= 0) return base::Err(std::string(kUndecodable));
  if (static_cast<std::uint32_t>(std::max(width, height)) > kMaxImageDimension) {
    return base::Err(std::string("Image exceeds the OCR engine size limit"));
  }
  auto chosen = choose_engine(languages, pool);
  if (!chosen) return base::Err(std::string("no-language"));
  struct GiveBack {
    EnginePool& pool;
    ChosenEngine& chosen;
    ~GiveBack() { pool.give_back(chosen.model, std::move(chosen.engine)); }
  } give_back{pool, *chosen};

  PixPtr pix(pixReadMem(data, image_bytes.size()));
  if (!pix) return base::Err(std::string(kUndecodable));
  OcrImageResult result;
  result.language = chosen->tag;
  tesseract::TessBaseAPI& api = *chosen->engine;
  const auto angle = find_text_angle(pix.get());
  TRY_ASSIGN(auto reading, read_turned(api, pix.get(), angle.value_or(0.0)));
  // The profile search cannot tell text from text on its head: a poor reading of lines
  // it found is tried the other way up, and the better reading kept.
  if (angle && reading.confidence < kUprightConfidence) {
    TRY_ASSIGN(auto other, read_turned(api, pix.get(), normalized_degrees(*angle + 180.0)));
    if (other.confidence > reading.confidence) reading = std::move(other);
  }
  // On a diagonal the profile may take the words lined up across the lines for lines
  // themselves: a poor reading there is tried a quarter turn either way as well.
  if (angle && is_near_diagonal(*angle) && reading.confidence < kUprightConfidence) {
    const double first = reading.degrees;
    for (double quarter : {90.0, -90.0}) {
      TRY_ASSIGN(auto other, read_turned(api, pix.get(), normalized_degrees(first + quarter)));
      if (other.confidence > reading.confidence) reading = std::move(other);
    }
  }
  // Lines of text were found but none could be read: that is a failure, not a page
  // without text.
  if (angle && reading.lines.empty()) {
    return base::Err("the image shows lines of text at about " + std::to_string(std::lround(*angle)) +
                     " degrees, but none could be read");
  }
  if (std::fabs(reading.degrees) > kAngleThreshold) result.angle = reading.degrees;
  result.lines = std::move(reading.lines);
  return result;
}

}  // namespace

base::Result<OcrImageResult, std::string> recognize_base64_image(std::string_view image_base64,
                                                                 const std::vector<std::string>& languages,
                                                                 EnginePool& pool) {
  if (image_base64.size() > kMaxImageBase64Bytes) {
    return base::Err("invalid image payload: the payload exceeds " + std::to_string(kMaxImageBase64Bytes) + " bytes");
  }
  auto bytes = base::decode_base64_strict(image_base64);
  if (!bytes.ok()) return base::Err("invalid image payload: " + bytes.error());
  return recognize_image(*bytes, languages, pool);
}

base::Result<OcrImageResult, std::string> recognize_image(std::string_view image_bytes,
                                                          const std::vector<std::string>& languages, EnginePool& pool) {
  std::optional<base::Result<OcrImageResult, std::string>> result;
  with_single_openmp_thread([&] { result.emplace(recognize_image_here(image_bytes, languages, pool)); });
  return std::move(*result);
}

OcrProbeResult probe_engine(const EnginePool& pool) {
  OcrProbeResult out;
  for (const auto& model : installed_models(pool.tessdata())) {
    if (auto tag = tag_for_traineddata(model)) out.languages.push_back(*tag);
  }
  out.engine = out.languages.empty() ? "none" : kEngineName;
  out.max_dimension = kMaxImageDimension;
  return out;
}

nlohmann::ordered_json to_json(const OcrImageResult& result) {
  nlohmann::ordered_json out;
  out["engine"] = result.engine;
  out["language"] = result.language ? nlohmann::ordered_json(*result.language) : nullptr;
  out["angle"] = result.angle ? number_or_null(*result.angle) : nullptr;
  auto& lines = out["lines"] = nlohmann::ordered_json::array();
  for (const auto& line : result.lines) {
    nlohmann::ordered_json l;
    l["text"] = line.text;
    l["confidence"] = nullptr;
    auto& quad = l["quad"] = nlohmann::ordered_json::array();
    for (double v : line.quad) quad.push_back(number_or_null(v));
    auto& words = l["words"] = nlohmann::ordered_json::array();
    for (const auto& w : line.words) {
      nlohmann::ordered_json word;
      word["text"] = w.text;
      word["x"] = number_or_null(w.x);
      word["y"] = number_or_null(w.y);
      word["w"] = number_or_null(w.w);
      word["h"] = number_or_null(w.h);
      words.push_back(std::move(word));
    }
    lines.push_back(std::move(l));
  }
  return out;
}

nlohmann::ordered_json to_json(const OcrProbeResult& result) {
  nlohmann::ordered_json out;
  out["engine"] = result.engine;
  out["languages"] = result.languages;
  out["maxDimension"] = result.max_dimension ? nlohmann::ordered_json(*result.max_dimension) : nullptr;
  return out;
}

}  // namespace commands::ocr
