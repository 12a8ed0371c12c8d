// A research file (the archive the export writes) becomes a new research database here.
//
// Reading and checking the archive, and writing its rows, belong to the research
// archive code (store::bundle); the two-argument form uses it, the other takes a
// ResearchFileReader so that tests of the store's part can stand in for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/io/anonymous_file.h"
#include "store/bundle/archive_source.h"
#include "store/bundle/zip_reader.h"
#include "store/registry/entries.h"
#include "store/state/store_state.h"

namespace store::state {

struct ReadResearchFile {
  std::string id;    // the archive's database document `_id`
  std::string name;  // its name ("Untitled research" when it has none)
  // Writes every row of the archive into a fresh, migrated database, in one
  // transaction of its own.
  std::function<Result<void>(Connection&)> import_into_database;
};

// `limits` are the import's, with the unpacked bound set to the free space where the
// new database is written.
using ResearchFileReader = std::function<Result<ReadResearchFile>(const bundle::ArchiveSource& source,
                                                                  const bundle::ZipReadLimits& limits)>;

// The new database's registry entry: at the root, live, with the counts of its file.
Result<registry::DatabaseEntry> import_research_file(StoreState& state, const bundle::ArchiveSource& source,
                                                    const ResearchFileReader& read_research_file);
Result<registry::DatabaseEntry> import_research_file(StoreState& state, const bundle::ArchiveSource& source);

// An import writes into "<id>.sqlite.importing" (no database file ends so) and
// renames it at the end.
inline constexpr std::string_view kImportingSuffix = ".importing";
std::filesystem::path importing_path(const std::filesystem::path& database_file);
// Removes the files of imports that never finished from the folder of database files.
void remove_import_leftovers(const std::filesystem::path& local_dir);

// The research archive reader and importer as a ResearchFileReader.
ResearchFileReader research_archive_reader();

// The archive of a registered database (trashed or not) written to `destination`
// through the save path of files the user chooses (export_destination.h). It is read on a connection of its own, in one read snapshot: the
// store's locks are held only to find the database, so other commands go on meanwhile.
Result<void> write_database_export(StoreState& state, std::string_view id, const std::filesystem::path& destination);
// The same archive, written to the store's scratch folder and kept open, nameless,
// for the caller to read.
Result<base::io::AnonymousFile> with_database_export_bundle(StoreState& state, std::string_view id);

// Where exports spool their tables and part files; emptied at start-up.
std::filesystem::path export_scratch_dir(const StoreState& state);

}  // namespace store::state
