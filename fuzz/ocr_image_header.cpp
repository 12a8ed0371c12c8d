// The text recognition's first look at an image from the interface: the Base64
// payload check and the header read that bounds the image before anything is
// decoded. No language data is installed for the run, so a payload that passes
// the checks ends at the engine choice without recognition.
//
// Property: an image the header check lets through within a few megapixels
// decodes to the sides its header gave, or not at all.
#include <leptonica/allheaders.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/text/base64.h"
#include "commands/ocr/engine_pool.h"
#include "commands/ocr/recognize_image.h"

namespace {

// Decoding is only checked for images this small, to keep each run short.
constexpr l_int32 kMaxDecodedPixels = 1 << 22;

commands::ocr::EnginePool& empty_pool() {
  static commands::ocr::EnginePool pool(std::filesystem::temp_directory_path() / "fuzz-ocr-no-tessdata");
  return pool;
}

void check_decoded_sides(std::string_view bytes) {
  const auto* data = reinterpret_cast<const l_uint8*>(bytes.data());
  l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, iscmap = 0;
  if (bytes.empty() || pixReadHeaderMem(data, bytes.size(), &format, &width, &height, &bps, &spp, &iscmap) != 0) return;
  if (width <= 0 || height <= 0 || width > kMaxDecodedPixels / height) return;
  Pix* pix = pixReadMem(data, bytes.size());
  if (!pix) return;
  const bool same = pixGetWidth(pix) == width && pixGetHeight(pix) == height;
  pixDestroy(&pix);
  if (!same) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setMsgSeverity(L_SEVERITY_NONE);  // leptonica reports every bad header on stderr
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> languages{"eng"};
  (void)commands::ocr::recognize_base64_image(bytes, languages, empty_pool());
  auto result = commands::ocr::recognize_base64_image(base::encode_base64(bytes), languages, empty_pool());
  if (result.ok()) std::abort();  // no engine can be had
  check_decoded_sides(bytes);
  return 0;
}
