// Bodies of the media commands: attachments and their JSON companions stored in a
// research database's media table, read back as bytes or placed as a file on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/commands/app_commands.h"
#include "store/common/store_result.h"

namespace store::commands {

// A request header by name (case-insensitive), or none.
using HeaderLookup = std::function<std::optional<std::string_view>(std::string_view name)>;
using Bytes = std::vector<uint8_t>;

// The header's value when it is present and every byte is a tab or visible ASCII;
// otherwise io "missing header: {name}".
Result<std::string> header_text(const HeaderLookup& headers, std::string_view name);
// The raw body, or io "expected raw body" when the call carried JSON (null here).
Result<const Bytes*> raw_body(const Bytes* body);

// {"key", "size"} of the stored attachment.
JsonResult local_media_put(state::StoreState& state, const HeaderLookup& headers, const Bytes* body);
// null; only keys ending in ".layout.json" or ".md.json".
JsonResult local_media_put_keyed(state::StoreState& state, const HeaderLookup& headers, const Bytes* body);
Result<Bytes> local_media_get_bytes(state::StoreState& state, std::string_view db,
                                                      std::string_view key);
// {"path"} of a copy of the attachment under blobs/media/<db>/, written when missing
// or of another length.
JsonResult local_media_file(state::StoreState& state, std::string_view db, std::string_view key);

// The extension a placed file gets: the name's own (lower case) or the mime type's,
// kept only when it is ASCII letters and digits.
std::string media_file_extension(std::string_view name, std::string_view mime);

}  // namespace store::commands
