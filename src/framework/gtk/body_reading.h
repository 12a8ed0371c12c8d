// Reading a command call's request body, bounded by kMaxRequestBodyBytes; off the
// main thread, since a body may be hundreds of megabytes.
#pragma once

#include <optional>
#include <string>

typedef struct _GInputStream GInputStream;

namespace framework::gtk {

// Any thread. The whole body of a request's stream (empty without one), which it
// takes; none when it cannot be read or is larger than the limit.
std::optional<std::string> read_body(GInputStream* stream);

}  // namespace framework::gtk
