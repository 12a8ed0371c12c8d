// Small documents of one page per content stream, and their conversion, for the
// per-page pipeline tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "folioscan/intake/convert_pdf_bytes.h"
#include "folioscan/pdf/pdf_builder.h"

namespace folioscan::testing {

// Every page has object 4 as font /F1; a page whose content draws /Im0 also has
// object 5 as that image. Objects 4 and 5 are the caller's to set.
PdfBuilder one_page_per_content(const std::vector<std::string>& contents);

// The conversion of `pdf` (of the selected pages); a failure fails the test and
// answers an empty result.
ConversionResult converted(const std::string& pdf, const std::optional<std::vector<std::uint32_t>>& selection = {});

}  // namespace folioscan::testing
