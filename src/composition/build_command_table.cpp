/*
 * Hands one empty command table to each module's register function in turn, then returns it
 * through a pointer to const, so the set of commands is settled here.
 */
#include "composition/composition.h"

#include "columnar/commands/register_commands.h"
#include "columnar/export/rebuild_commands.h"
#include "commands/agent/register_commands.h"
#include "commands/ai/cli_commands.h"
#include "commands/ai/register_commands.h"
#include "commands/browser/register_commands.h"
#include "commands/files/save_commands.h"
#include "commands/harness/register_commands.h"
#include "commands/mcp/register_commands.h"
#include "commands/ocr/register_commands.h"
#include "commands/pdf_markdown/register_commands.h"
#include "commands/updater/register_commands.h"
#include "shell/commands/shell_commands.h"
#include "store/commands/register_commands.h"

namespace composition {

// Nothing is cached: every call allocates and fills a new table. No app handle is passed in, so
// the states the commands name must be registered separately, through register_shared_states.
std::shared_ptr<const ipc::CommandTable> build_command_table() {
  auto table = std::make_shared<ipc::CommandTable>();
  // One line per command module, e.g. store::commands::register_commands(*table);
  shell::register_commands(*table);
  commands::ai::register_commands(*table);
  // The ai namespace has two register functions; without this second call the commands it adds
  // would be absent from the table.
  commands::ai::register_cli_commands(*table);
  commands::agent::register_commands(*table);
  commands::harness::register_commands(*table);
  commands::mcp::register_commands(*table);
  store::commands::register_commands(*table);
  commands::updater::register_commands(*table);
  commands::ocr::register_commands(*table);
  commands::pdf_markdown::register_commands(*table);
  commands::files::register_commands(*table);
  commands::browser::register_commands(*table);
  columnar::commands::register_commands(*table);
  columnar::exporter::register_rebuild_commands(*table);
  // The conversion to shared_ptr<const CommandTable> happens here, after the last registration.
  return table;
}

}  // namespace composition
