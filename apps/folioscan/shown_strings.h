// A minimal content-stream scan for the `fonts` subcommand: which font each
// string is shown with (Tf, Tj, TJ, ' and "), following form XObjects. It is
// not an interpreter: no graphics state, no positions.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "folioscan/pdf/document.h"

namespace folioscan::cli {

// Shown strings with their font's resource name and the resource set that
// font belongs to (the page's or a form's).
using ShownStringSink =
    std::function<void(const pdf::Object& resources, const std::string& font, std::string_view bytes)>;

// Forms expanded per page at most, and content bytes read per stream at most.
inline constexpr std::size_t kMaxFormsPerPage = 4096;

void scan_page_shown_strings(const pdf::Document& doc, const pdf::Page& page, const ShownStringSink& sink);

}  // namespace folioscan::cli
