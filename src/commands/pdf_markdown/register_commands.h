// The PDF-to-Markdown commands: a stored PDF's pages, and interface spans.
#pragma once

#include "ipc/command_table.h"

namespace commands::pdf_markdown {

void register_commands(ipc::CommandTable& table);

}  // namespace commands::pdf_markdown
