// The entry names of a research archive's attachments: taken from the stored name,
// made safe as one file name, given the extension of the mime type when the name has
// none, and kept unique within one archive by a counter.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace store::bundle {

// ".png", ".gif", ".jpg", ".webp", ".pdf" or ".json" for the exact mime types; "" else.
std::string_view extension_for_mime(std::string_view mime);

// The longest file name given, in bytes, the counter that keeps it unique included:
// what common file systems hold, so that an unpacked archive keeps every attachment
// too. Longer names are cut at a character boundary, the extension kept.
inline constexpr std::size_t kMaxAttachmentNameBytes = 255;
// A zip entry name is a 16-bit length and bytes; libzip's C interface ends it at NUL.
inline constexpr std::size_t kMaxZipNameBytes = 0xFFFF;

// The entry name a zip writer that takes C strings and 16-bit lengths makes of `name`:
// cut at its first NUL byte, and its length taken modulo 65536.
std::string name_a_zip_holds(std::string_view name);
// The name libzip gives an entry whose stored name is `name`: every NUL byte a space.
std::string name_libzip_reads(std::string_view name);

// One archive's set of names given.
class AttachmentNamer {
 public:
  // The file name (without "files/") for a media row, added to the names given.
  std::string name_for(std::string_view stored_name, std::string_view key, std::string_view mime);

 private:
  std::unordered_set<std::string> given_;
  std::unordered_map<std::string, int> next_counter_;  // plain name -> next counter to try
};

}  // namespace store::bundle
