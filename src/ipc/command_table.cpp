#include "ipc/command_table.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace ipc {

void CommandTable::add(std::string name, ExecMode mode, CommandBody body) {
  insert(std::move(name), Entry{mode, std::move(body)});
}

void CommandTable::add_deferred(std::string name, ExecMode mode, DeferredBody body) {
  insert(std::move(name), Entry{mode, std::move(body)});
}

void CommandTable::insert(std::string name, Entry entry) {
  auto [at, added] = entries_.try_emplace(std::move(name), std::move(entry));
  if (added) return;
  // The table is built once at start-up from fixed code: two modules claiming one
  // name is a build that must not run, whichever body would have won.
  std::fprintf(stderr, "ipc::CommandTable: command %s registered twice\n", at->first.c_str());
  std::abort();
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
