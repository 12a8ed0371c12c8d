// Saving a file the user picked, whole or as a stream of pieces: the one save path for
// every file the program writes where the user chose.
//
// Content never goes into the chosen file directly: it is written to a hidden part
// file beside it (".NAME.part-XXXXXX", NAME cut to fit the name limit) and renamed
// over the target once complete. An abort, a failed write at close or a program that
// dies midway leave the file the user chose to replace as it was.
//
// A chosen symbolic link is followed: its target is the file saved. A target that has
// other hard links keeps its identity: once the part file is complete and on disk, its
// content is written into the target in place (a rename would part the names).
//
// A file the user may write in a folder the user may not write (no part file can be
// made beside it) may be written in place instead, when the caller allows it: truncated
// when the stream opens, written through the same buffer and synced at the end, keeping
// its mode, owner and links. There the file does not survive an abort or a failure
// midway: an abort empties it. A caller that needs the part file (to lock or list it)
// does not allow it, and gets the folder's refusal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace platform::files {

// A failed save: the operating system's text, or the program's own.
using SaveError = std::string;

inline constexpr std::size_t kSaveBufferBytes = 8192;

// One open save stream: the target, its part file and the write buffer.
class SaveStream {
 public:
  enum class InPlace { Refused, Allowed };
  static base::Result<SaveStream, SaveError> create(const std::filesystem::path& chosen,
                                                    InPlace in_place = InPlace::Refused);
  SaveStream(SaveStream&& other) noexcept;
  SaveStream& operator=(SaveStream&& other) noexcept;
  SaveStream(const SaveStream&) = delete;
  SaveStream& operator=(const SaveStream&) = delete;
  ~SaveStream();  // an unfinished stream drops its part file

  // Appends through the buffer: a piece that fits its free space is copied; otherwise
  // the buffer goes out first and a piece of a whole buffer or more goes straight out.
  base::Result<void, SaveError> write(std::string_view bytes);
  // Writes what is buffered and moves the part file over the target (or copies it in,
  // see above). On failure the part file is dropped and the target is untouched; only
  // a failed copy into a shared target keeps the part file, and names it.
  base::Result<void, SaveError> finish();
  // Drops the part file; the target is untouched.
  void abort();

  const std::filesystem::path& target() const { return target_; }
  // Empty when the target is written in place.
  const std::filesystem::path& part() const { return part_; }
  bool in_place() const { return in_place_; }

 private:
  SaveStream() = default;
  base::Result<void, SaveError> write_out(std::string_view bytes);
  void drop();

  std::filesystem::path target_;
  std::filesystem::path part_;
  int fd_ = -1;
  bool in_place_ = false;
  std::string buffer_;
};

// The whole content at once, through a part file as well.
base::Result<void, SaveError> save_whole_file(const std::filesystem::path& target, std::string_view bytes,
                                              SaveStream::InPlace in_place = SaveStream::InPlace::Refused);

}  // namespace platform::files
