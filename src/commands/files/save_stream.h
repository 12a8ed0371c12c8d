// Saving a file the user picked, whole or as a stream of pieces.
//
// Content never goes into the chosen file directly: it is written to a hidden part
// file beside it (".NAME.part-XXXXXX") and renamed over the target once complete.
// An abort, a failed write at close or a program that dies midway leave the file the
// user chose to replace as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ipc/errors/command_error.h"

namespace commands::files {

inline constexpr std::size_t kSaveBufferBytes = 8192;

// One open save stream: the target, its part file and the write buffer.
class SaveStream {
 public:
  static base::Result<SaveStream, CommandError> create(const std::filesystem::path& target);
  SaveStream(SaveStream&& other) noexcept;
  SaveStream& operator=(SaveStream&& other) noexcept;
  SaveStream(const SaveStream&) = delete;
  SaveStream& operator=(const SaveStream&) = delete;
  ~SaveStream();  // an unfinished stream drops its part file

  // Appends through the buffer: a piece that fits its free space is copied; otherwise
  // the buffer goes out first and a piece of a whole buffer or more goes straight out.
  base::Result<void, CommandError> write(std::string_view bytes);
  // Writes what is buffered and moves the part file over the target. On failure the
  // part file is dropped and the target is untouched.
  base::Result<void, CommandError> finish();
  // Drops the part file; the target is untouched.
  void abort();

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& part() const { return part_; }

 private:
  SaveStream() = default;
  base::Result<void, CommandError> write_out(std::string_view bytes);
  void drop();

  std::filesystem::path target_;
  std::filesystem::path part_;
  int fd_ = -1;
  std::string buffer_;
};

// The application's one save stream.
class SaveStreamState {
 public:
  std::mutex& mutex() { return mutex_; }
  std::optional<SaveStream>& slot() { return slot_; }  // only under mutex()
  // Where streams list their part files (part_files.h); none: not listed.
  std::optional<std::filesystem::path>& part_record() { return part_record_; }  // only under mutex()

 private:
  std::mutex mutex_;
  std::optional<SaveStream> slot_;
  std::optional<std::filesystem::path> part_record_;
};

// The whole content at once, through a part file as well.
base::Result<void, CommandError> save_whole_file(const std::filesystem::path& target, std::string_view bytes);

}  // namespace commands::files
