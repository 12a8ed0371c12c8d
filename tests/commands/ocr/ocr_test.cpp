/*
 * Draws text with cairo, passes it through the OCR entry points as base64 PNG and checks the
 * words, boxes, language and error messages that come back. Refusals are tested in the order a
 * payload meets them: base64 decoding, the size in the header, then the image data. Language
 * choice is driven by the tags passed in and, when none of them fits, by the process environment,
 * which that test sets and then unsets. The tests share one engine pool.
 */
#include <cairo.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>

#include "base/text/base64.h"
#include "commands/ocr/engine_pool.h"
#include "commands/ocr/png_bytes.h"
#include "commands/ocr/ocr_language.h"
#include "commands/ocr/recognize_image.h"

namespace {

using namespace commands::ocr;

// The 8-byte signature and an IHDR chunk only: a header that promises a huge image.
std::string png_header_only(std::uint32_t width, std::uint32_t height) {
  // Big-endian, as PNG stores its integers: 20000 becomes 00 00 4E 20. The brace list keeps zero
  // bytes, which a C string would cut off.
  auto be32 = [](std::uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  // After width and height come bit depth 8, colour type 2 (RGB) and the default compression,
  // filter and interlace methods.
  std::string chunk = "IHDR" + be32(width) + be32(height) + std::string{8, 2, 0, 0, 0};
  // A PNG checksum covers the chunk's type and data but not its length field.
  const auto crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), chunk.size()));
  const std::string end = "IEND";
  const auto end_crc = static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(end.data()), end.size()));
  // The length 13 counts the data only: 4 + 4 + 5 bytes. An empty IEND closes the file, and no
  // IDAT chunk holds any pixels.
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + chunk + be32(crc) + be32(0) + end + be32(end_crc);
}

EnginePool& pool() { return shared_engine_pool(); }

TEST(Ocr, DrawnWordsComeBackInReadingOrderWithTheirBoxes) {
  auto result = recognize_base64_image(
      base::encode_base64(testing_ocr::text_lines_png({"Patent claims recited", "wireless charging coil"})),
      {"en-US"}, pool());
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->engine, "tesseract");
  EXPECT_EQ(result->language, "en-US");
  // Level text reports no angle at all rather than zero.
  EXPECT_FALSE(result->angle);
  ASSERT_EQ(result->lines.size(), 2u);
  std::vector<std::string> words;
  for (const auto& line : result->lines) {
    for (const auto& w : line.words) words.push_back(w.text);
  }
  EXPECT_EQ(words, (std::vector<std::string>{"Patent", "claims", "recited", "wireless", "charging", "coil"}));
  EXPECT_EQ(result->lines[0].text, "Patent claims recited");
  // Word boxes lie inside their line's box, which lies inside the image; the first
  // line is above the second.
  for (const auto& line : result->lines) {
    // Four x,y corners from the top left, clockwise: 0 and 1 are the left and top edges, 2 the
    // right edge, 5 the bottom.
    ASSERT_EQ(line.quad.size(), 8u);
    for (const auto& w : line.words) {
      EXPECT_GE(w.x, line.quad[0]);
      EXPECT_GE(w.y, line.quad[1]);
      EXPECT_LE(w.x + w.w, line.quad[2]);
      EXPECT_LE(w.y + w.h, line.quad[5]);
    }
  }
  EXPECT_LT(result->lines[0].quad[5], result->lines[1].quad[1]);
  // The text is drawn from x = 60 on an image 1400 wide.
  EXPECT_GT(result->lines[0].quad[0], 40);
  EXPECT_LT(result->lines[0].quad[2], 1400);

  auto json = to_json(*result);
  EXPECT_EQ(json["lines"][0]["confidence"], nullptr);
  EXPECT_EQ(json.begin().key(), "engine");
}

TEST(Ocr, RefusedPayloads) {
  const std::string png = testing_ocr::text_lines_png({"x"}, 50, 50);
  // Ten bytes encode to 16 characters ending in two '='; the loop below leaves 14, which is no
  // multiple of four.
  std::string unpadded = base::encode_base64(png.substr(0, 10));
  while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
  struct Case {
    const char* name;
    std::string base64;
    std::vector<std::string> languages;
    std::string error;
  };
  // In the stray symbol row '*' is character code 42 and stands at index 4. "hello world!" is 12
  // bytes, so it encodes without padding and fails only as an image.
  const Case cases[] = {
      {"missing padding", unpadded, {"en"}, "invalid image payload: Invalid padding"},
      {"stray symbol", "iVBO*w==", {"en"}, "invalid image payload: Invalid symbol 42, offset 4."},
      // Refused from its header alone: the image data itself is missing entirely.
      {"side over the limit", base::encode_base64(png_header_only(20000, 10)), {"en"},
       "Image exceeds the OCR engine size limit"},
      {"not an image", base::encode_base64("hello world!"), {"en"}, "the image data could not be decoded"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = recognize_base64_image(c.base64, c.languages, pool());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), c.error);
  }
  // The largest accepted side passes the size test.
  auto at_limit = recognize_base64_image(base::encode_base64(png_header_only(kMaxImageDimension, 10)), {"en"}, pool());
  // The error now comes from the decoder, as the file has no pixels; a size refusal would read
  // differently.
  EXPECT_EQ(at_limit.error(), "the image data could not be decoded");
}

TEST(Ocr, LanguageChoiceFallsBackToTheEnvironment) {
  const std::string image = base::encode_base64(testing_ocr::text_lines_png({"Hello"}, 400, 150));
  ::setenv("LANGUAGE", "", 1);
  ::setenv("LC_ALL", "", 1);
  ::setenv("LANG", "en_GB.UTF-8", 1);
  // A malformed tag, an unknown language and one without a model are each passed over. LANGUAGE
  // and LC_ALL are empty, so LANG decides: en_GB.UTF-8 gives en-GB.
  auto fallback = recognize_base64_image(image, {"not a tag!", "xx-YY", "de-DE"}, pool());  // no German model here
  ASSERT_TRUE(fallback.ok()) << fallback.error();
  EXPECT_EQ(fallback->language, "en-GB");
  ::setenv("LANG", "C", 1);
  // The C locale names no language and the list is empty, so nothing is left to choose from.
  auto none = recognize_base64_image(image, {}, pool());
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error(), "no-language");
  ::unsetenv("LANGUAGE");
  ::unsetenv("LC_ALL");
  ::unsetenv("LANG");
}

TEST(OcrLanguage, TagsMapToModelsAndBack) {
  // Case and underscores don't matter, and a region without a model of its own is dropped. For
  // Chinese, the region or script picks the model: CN simplified, HK and Hant traditional.
  const std::pair<const char*, const char*> cases[] = {
      {"en-US", "eng"},   {"en", "eng"},          {"DE-at", "deu"},      {"zh-CN", "chi_sim"}, {"zh-Hant-TW", "chi_tra"},
      {"zh-HK", "chi_tra"}, {"sr-Latn-RS", "srp_latn"}, {"pt_BR", "por"}, {"ja", "jpn"},
  };
  for (const auto& [tag, model] : cases) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(traineddata_for_tag(tag), model);
  }
  for (const char* bad : {"", "x", "xx-YY", "en US", "english"}) EXPECT_FALSE(traineddata_for_tag(bad)) << bad;
  EXPECT_EQ(tag_for_traineddata("eng"), "en");
  // Not a round trip for every tag: zh-HK maps to this model too, but the way back names only the
  // script.
  EXPECT_EQ(tag_for_traineddata("chi_tra"), "zh-Hant");
  EXPECT_FALSE(tag_for_traineddata("osd"));

  auto probe = probe_engine(pool());
  EXPECT_EQ(probe.engine, "tesseract");
  // The probe lists language tags such as "en", not model names such as "eng".
  EXPECT_NE(std::find(probe.languages.begin(), probe.languages.end(), "en"), probe.languages.end());
  EXPECT_EQ(probe.max_dimension, kMaxImageDimension);
}

}  // namespace
