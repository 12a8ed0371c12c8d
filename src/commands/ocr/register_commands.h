// The OCR commands in the command table.
#pragma once

#include "ipc/command_table.h"

namespace commands::ocr {

void register_commands(ipc::CommandTable& table);

}  // namespace commands::ocr
