// The folioscan subcommands; each lives in its own file and returns the exit
// status (0 success, 1 failure, 2 usage).
#pragma once

namespace folioscan::cli {

int run_fonts(int argc, char** argv);
int run_dump_items(int argc, char** argv);
int run_convert(int argc, char** argv);
int run_render_items(int argc, char** argv);
int run_tables(int argc, char** argv);

}  // namespace folioscan::cli
