// Text recognition in one encoded image: the lines and words Tesseract finds, with
// their boxes in the image's pixel space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace commands::ocr {

class EnginePool;

inline constexpr const char* kEngineName = "tesseract";
// The largest image side accepted, in pixels; the interface cuts taller pages into
// strips of at most this height.
inline constexpr std::uint32_t kMaxImageDimension = 10000;
// Base64 text beyond this is refused before it is decoded.
inline constexpr std::size_t kMaxImageBase64Bytes = 96u << 20;
// Text angles up to this (degrees) count as none.
inline constexpr double kAngleThreshold = 0.05;

struct OcrWordBox {
  std::string text;
  double x = 0, y = 0, w = 0, h = 0;
};

struct OcrLineOut {
  std::string text;
  std::vector<double> quad;  // 8 numbers: top left, top right, bottom right, bottom left
  std::vector<OcrWordBox> words;
};

struct OcrImageResult {
  std::string engine = kEngineName;
  std::optional<std::string> language;
  std::optional<double> angle;
  std::vector<OcrLineOut> lines;
};

struct OcrProbeResult {
  std::string engine;
  std::vector<std::string> languages;
  std::optional<std::uint32_t> max_dimension;
};

// Decodes the Base64 payload and recognises it: "invalid image payload: {}" for a
// payload that is not strict Base64.
base::Result<OcrImageResult, std::string> recognize_base64_image(std::string_view image_base64,
                                                                 const std::vector<std::string>& languages,
                                                                 EnginePool& pool);

base::Result<OcrImageResult, std::string> recognize_image(std::string_view image_bytes,
                                                          const std::vector<std::string>& languages, EnginePool& pool);

OcrProbeResult probe_engine(const EnginePool& pool);

nlohmann::ordered_json to_json(const OcrImageResult& result);
nlohmann::ordered_json to_json(const OcrProbeResult& result);

}  // namespace commands::ocr
