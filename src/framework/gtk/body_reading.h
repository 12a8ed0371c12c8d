// Reading a command call's request body, bounded by kMaxRequestBodyBytes; off the
// main thread, since a body may be hundreds of megabytes.
#pragma once

#include <optional>
#include <string>

#include "base/json/command_body.h"
#include "base/result.h"

typedef struct _GInputStream GInputStream;

namespace framework::gtk {

// Any thread. The whole body of a request's stream (empty without one), which it
// takes; none when it cannot be read or is larger than the limit.
std::optional<std::string> read_body(GInputStream* stream);

// Any thread. A JSON body parsed as it is read (base/json/command_body.h), which takes
// the stream; with `spool`, long byte lists go to unnamed files in the temporary
// folder. The error is the text the call is refused with.
base::Result<base::json::CommandBody, std::string> read_json_body(GInputStream* stream, bool spool);

}  // namespace framework::gtk
