// The converter's one entry: the bytes of a file that claims to be a PDF and
// an optional page selection, to one Markdown record per selected page or the
// error the user sees.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "folioscan/intake/conversion_result.h"

namespace folioscan {

// `selection` holds page indices from 0 in the caller's order; duplicates and
// indices past the last page are allowed (the latter come back empty and
// marked for recognition).
base::Result<ConversionResult, Error> convert_pdf_bytes(std::string_view bytes,
                                                           const std::optional<std::vector<std::uint32_t>>& selection);

}  // namespace folioscan
