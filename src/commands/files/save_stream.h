// The application's one open save stream, over the platform's save path.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

#include "base/result.h"
#include "commands/command_error.h"
#include "platform/files/save_stream.h"

namespace commands::files {

using platform::files::kSaveBufferBytes;
using platform::files::SaveStream;

// The application's one save stream.
class SaveStreamState {
 public:
  std::mutex& mutex() { return mutex_; }
  std::optional<SaveStream>& slot() { return slot_; }  // only under mutex()
  // Where streams list their part files (platform/files/part_files.h); none: not listed.
  std::optional<std::filesystem::path>& part_record() { return part_record_; }  // only under mutex()

 private:
  std::mutex mutex_;
  std::optional<SaveStream> slot_;
  std::optional<std::filesystem::path> part_record_;
};

// A save path's failure as the command's io error.
template <typename T>
base::Result<T, CommandError> as_command_result(base::Result<T, platform::files::SaveError> result) {
  if (!result.ok()) return base::Err(CommandError::io(std::move(result).error()));
  if constexpr (std::is_void_v<T>) {
    return base::Ok();
  } else {
    return std::move(result).value();
  }
}

}  // namespace commands::files
