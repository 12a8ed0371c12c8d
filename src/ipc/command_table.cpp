#include "ipc/command_table.h"

#include <algorithm>

namespace ipc {

void CommandTable::add(std::string name, ExecMode mode, CommandBody body) {
  entries_.insert_or_assign(std::move(name), Entry{mode, std::move(body)});
}

void CommandTable::add_deferred(std::string name, ExecMode mode, DeferredBody body) {
  entries_.insert_or_assign(std::move(name), Entry{mode, std::move(body)});
}

const CommandTable::Entry* CommandTable::find(std::string_view name) const {
  auto it = entries_.find(std::string(name));
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& [name, entry] : entries_) out.push_back(name);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace ipc
