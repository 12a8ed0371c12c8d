// The desktop program's run step and setup step.
//
// run: builds the built-in context on a thread with an 8 MiB stack, resolves the data
// folders, becomes the single instance (or hands its arguments to the running one and
// returns), sets up logging, registers the states, starts GTK and runs the loop; the
// setup step runs once the loop has started. When the loop ends, child processes the
// program started are ended before the states go away.
#pragma once

#include "framework/gtk/asset_table.h"

namespace shell {

inline constexpr std::size_t kContextStackBytes = 8u * 1024u * 1024u;

// Returns the process's exit status. `icons` holds the window and launcher icon
// ("/vantrelo.svg"); none: the program shows no icon of its own.
int run(int argc, char** argv, const framework::gtk::AssetTable& assets,
        const framework::gtk::AssetTable* icons = nullptr);

}  // namespace shell
