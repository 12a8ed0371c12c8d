// Reading a command call's request body, bounded by kMaxRequestBodyBytes.
#pragma once

#include <optional>
#include <string>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace framework::gtk {

// The whole body (empty when there is none); none when it cannot be read or is larger
// than the limit.
std::optional<std::string> read_body(WebKitURISchemeRequest* request);

}  // namespace framework::gtk
