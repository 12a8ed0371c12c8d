// An owning pointer to a Leptonica image, destroyed with the library's own call.
#pragma once

#include <leptonica/allheaders.h>

#include <memory>

namespace commands::ocr {

struct PixDeleter {
  void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

}  // namespace commands::ocr
