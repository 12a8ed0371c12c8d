// Program output as text: ill-formed UTF-8 sequences become U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace commands::harness {

std::string lossy_utf8(std::string_view bytes);

}  // namespace commands::harness
