// folioscan: the converter's command line; dispatches to one subcommand.
#include <cstdio>
#include <cstring>
#include <exception>

#include "commands.h"

namespace {

struct Subcommand {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* help;
};

const Subcommand kSubcommands[] = {
    {"fonts", folioscan::cli::run_fonts, "FILE  one JSON line per font: maps and decoded codes"},
    {"dump-items", folioscan::cli::run_dump_items,
     "FILE [--pages LIST] [--glyph-records]  one JSON line per text item, then the pages' rectangles and lines"},
};

int usage() {
  std::fprintf(stderr, "usage: folioscan COMMAND [ARGS]\n\ncommands:\n");
  for (const auto& s : kSubcommands) std::fprintf(stderr, "  %s %s\n", s.name, s.help);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  for (const auto& s : kSubcommands) {
    if (std::strcmp(argv[1], s.name) == 0) {
      try {
        return s.run(argc - 1, argv + 1);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "folioscan %s: %s\n", s.name, e.what());
        return 1;
      }
    }
  }
  std::fprintf(stderr, "folioscan: unknown command '%s'\n", argv[1]);
  return usage();
}
