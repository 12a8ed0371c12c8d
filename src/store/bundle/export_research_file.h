// Writing one research database as a research archive.
//
// Reads the database in one read transaction of its own (so the connection must not be
// in one, and no other command needs to wait for it), leaves out what was removed and
// what hangs on it, turns each row into one sorted JSON line, names the attachments and
// streams the zip to its destination. The table files are spooled as text into a
// scratch folder first, so that their sizes are known before their entries are written;
// each attachment is read from the database while its entry is written. Changes
// nothing in the database.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/io/anonymous_file.h"
#include "base/result.h"
#include "store/common/store_error.h"
#include "store/common/store_result.h"
#include "store/sqlite/connection.h"

namespace store::bundle {

using Json = nlohmann::ordered_json;
using Bytes = std::vector<uint8_t>;

// A destination's part file while it is written: renamed over it once whole.
inline constexpr std::string_view kPartSuffix = ".part";

// The archive written to "<destination>.part", renamed to `destination` once it is
// whole; on failure neither is left. The scratch folder gets a folder of its own,
// removed at the end.
Result<void> write_research_file(sqlite::Connection& connection,
                                                   const std::filesystem::path& destination,
                                                   const std::filesystem::path& scratch_dir);

// The archive written into a scratch folder of its own under `scratch_dir` and handed
// to `use`; the folder is removed afterwards, whatever `use` answers.
Result<void> with_research_file(sqlite::Connection& connection, const std::filesystem::path& scratch_dir,
                                const std::function<Result<void>(const std::filesystem::path& archive)>& use);

// The archive written under `scratch_dir` and kept open once its folder is gone: the
// whole of the file is the archive, read at the reader's pace and freed with it.
Result<base::io::AnonymousFile> open_research_file(sqlite::Connection& connection,
                                                   const std::filesystem::path& scratch_dir);

// The archive's bytes: written under `scratch_dir` and read back once.
Result<Bytes> export_research_file(
    sqlite::Connection& connection, const std::filesystem::path& scratch_dir = std::filesystem::temp_directory_path());

}  // namespace store::bundle
