// The two export rebuilds of a device-local database: patents (documents fetched into
// the store's patent folder, corpus states, then a patent generation) and paper or
// standard records (a generation of the kind's table). Both bring the database's
// export version forward by one when they write.
//
// Only one rebuild of a (database, kind) runs at a time, from its first read to its
// last record: two would write version V+1 into one folder, the index of one and
// the columns of the other. The one that waited reads again and finds nothing to do.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "columnar/columnar_error.h"
#include "columnar/columnar_state.h"
#include "ipc/command_table.h"
#include "store/commands/store_changed.h"
#include "store/state/store_state.h"

namespace columnar::exporter {

inline constexpr std::uint64_t kMaxPatentDocumentBytes = 64ull << 20;
inline constexpr std::string_view kRebuildLogTarget = "vantrelo_desktop_lib::store::commands";

struct ExportRebuildSummary {
  bool rebuilt = false;
  std::int64_t export_version = 0;
  std::uint32_t fetched = 0;
  std::uint32_t missing = 0;
  std::uint32_t unreadable = 0;
  std::uint32_t pending = 0;
  nlohmann::ordered_json to_json() const;
};

CacheResult<ExportRebuildSummary> local_export_rebuild(store::state::StoreState& store,
                                                       columnar::ColumnarState& columnar,
                                                       const store::commands::ChangeEmitter& emit,
                                                       const std::string& db,
                                                       const std::string& patent_documents_base_url);

CacheResult<bool> local_records_rebuild(store::state::StoreState& store, columnar::ColumnarState& columnar,
                                        const store::commands::ChangeEmitter& emit, const std::string& db,
                                        const std::string& kind);

void register_rebuild_commands(ipc::CommandTable& table);

}  // namespace columnar::exporter
