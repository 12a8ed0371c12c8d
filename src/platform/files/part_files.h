// The record of save streams' part files, so that those a crash left behind can be
// found and removed at a later start.
//
// A part file lives beside the file the user chose, anywhere on disk. Each stream adds
// its part file's path to a record in the program's data folder; at start-up every
// listed part file that is older than a day and that no open stream owns is removed,
// and entries whose file is gone are dropped. Only names of the part-file form are ever
// removed, whatever the record holds.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace platform::files {

inline constexpr std::string_view kPartRecordFile = "save-parts";
// Younger part files may still belong to a stream of a program that is ending or
// starting beside this one; they are looked at again at a later start.
inline constexpr std::chrono::hours kStalePartAge{24};
// The record names one path a line; a larger one is not the program's own.
inline constexpr std::uintmax_t kMaxPartRecordBytes = 1u << 20;

// ".NAME.part-XXXXXX"
bool is_part_file_name(std::string_view name);

// Appends `part` to the record; a failure is ignored (the part file is just not found
// after a crash).
void record_part_file(const std::filesystem::path& record, const std::filesystem::path& part);

// Removes the listed part files (of the part-file form, still there) for which `remove`
// answers true, and rewrites the record with the others. Answers how many were removed.
std::size_t remove_listed_part_files(const std::filesystem::path& record,
                                     const std::function<bool(const std::filesystem::path&)>& remove);

// Removes the listed part files older than kStalePartAge at `now`, except `owned`, and
// rewrites the record with those that remain. Answers how many were removed.
std::size_t remove_stale_part_files(const std::filesystem::path& record, const std::optional<std::filesystem::path>& owned,
                                    std::filesystem::file_time_type now);

}  // namespace platform::files
