// Start-up steps of the harness folder, run in this order before the state is
// registered: leftovers of interrupted writes go, accounts that were never
// confirmed go with their folders, and the accounts are loaded.
#pragma once

#include <filesystem>
#include <memory>

#include <boost/asio/io_context.hpp>

#include "commands/harness/harness_state.h"

namespace commands::harness {

// Removes every entry whose extension is exactly "part", folders with their content.
void clear_directory(const std::filesystem::path& root);

// Drops pending accounts from accounts.json and removes their folders.
void clear_pending_accounts(const std::filesystem::path& root);

// The state with the accounts of accounts.json; an unparsable file is kept aside
// as accounts.json.unreadable (so the next write cannot silently drop its accounts)
// and the list starts empty.
std::shared_ptr<HarnessState> load_accounts(const std::filesystem::path& root, boost::asio::io_context& io,
                                            std::shared_ptr<platform::ProcessGroups> groups);

}  // namespace commands::harness
