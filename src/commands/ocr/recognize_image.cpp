// The image's sides are read from its header before anything is decoded, so an image
// too large for the engine costs no decoding; the payload's Base64 length is bounded
// before that. Boxes come from Tesseract in the image's own pixel space (it deskews
// internally), so they are reported as they are; the deskew angle is reported when it
// is more than a trace.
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

namespace ocr {
namespace {

constexpr int kAssumedDpi = 300;
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;
constexpr const char* kUndecodable = "the image data could not be decoded";

struct PixDeleter {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};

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

std::vector<OcrLineOut> read_lines(tesseract::TessBaseAPI& api) {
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
    OcrWordBox word;
    word.text = take_text(it->GetUTF8Text(kWord));
    word.x = left;
    word.y = top;
    word.w = right - left;
    word.h = bottom - top;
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

std::optional<double> deskew_degrees(tesseract::TessBaseAPI& api) {
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return std::nullopt;
  tesseract::Orientation orientation;
  tesseract::WritingDirection direction;
  tesseract::TextlineOrder order;
  float deskew = 0;
  it->Orientation(&orientation, &direction, &order, &deskew);
  const double degrees = static_cast<double>(deskew) * kDegreesPerRadian;
  if (!std::isfinite(degrees) || std::fabs(degrees) <= kAngleThreshold) return std::nullopt;
  return degrees;
}

nlohmann::ordered_json number_or_null(double v) { return std::isfinite(v) ? nlohmann::ordered_json(v) : nullptr; }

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

  std::unique_ptr<Pix, PixDeleter> pix(pixReadMem(data, image_bytes.size()));
  if (!pix) return base::Err(std::string(kUndecodable));
  if (pixGetXRes(pix.get()) <= 0 || pixGetYRes(pix.get()) <= 0) pixSetResolution(pix.get(), kAssumedDpi, kAssumedDpi);
  tesseract::TessBaseAPI& api = *chosen->engine;
  api.SetImage(pix.get());
  if (api.Recognize(nullptr) != 0) return base::Err(std::string("text recognition failed"));
  OcrImageResult result;
  result.language = chosen->tag;
  result.angle = deskew_degrees(api);
  result.lines = read_lines(api);
  return result;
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

}  // namespace ocr
