// The entry names of a research archive's attachments: taken from the stored name,
// made safe as one file name, given the extension of the mime type when the name has
// none, and kept unique within one archive by a counter.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace store::bundle {

// ".png", ".gif", ".jpg", ".webp", ".pdf" or ".json" for the exact mime types; "" else.
std::string_view extension_for_mime(std::string_view mime);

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
