// folioscan: the converter's command line; dispatches to one subcommand.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string_view>

#include "commands.h"

namespace {

// The run function sees the arguments shifted by one, with the subcommand's name as argv[0]. Its
// return value becomes the exit status of the process.
struct Subcommand {
  const char* name;
  int (*run)(int argc, char** argv);
  const char* help;
};

// Both the dispatch and the usage text walk this table, so a new entry here is found and listed
// without further changes.
const Subcommand kSubcommands[] = {
    {"fonts", folioscan::cli::run_fonts, "FILE  one JSON line per font: maps and decoded codes"},
    {"dump-items", folioscan::cli::run_dump_items,
     "FILE [--pages LIST] [--glyph-records]  one JSON line per text item, then the pages' rectangles and lines"},
    {"convert", folioscan::cli::run_convert,
     "FILE|- [-o OUT] [--pages LIST] [--page-markers] [--tagged] [--json]  the pages' Markdown"},
    {"render-items", folioscan::cli::run_render_items,
     "DUMP|-  dump-items lines rendered as one document, page furniture removed"},
    {"tables", folioscan::cli::run_tables,
     "FILE [--pages LIST] [--tagged]  every table detector on each whole page: \"page N DETECTOR RxC\", then the table"},
};

constexpr int kExitUsage = 2;

// The stream is a parameter because requested help goes to stdout, while a usage error prints the
// same text to stderr and leaves stdout empty.
void print_usage(FILE* to) {
  std::fprintf(to, "usage: folioscan COMMAND [ARGS]\n       folioscan [COMMAND] --help\n\ncommands:\n");
  for (const auto& s : kSubcommands) std::fprintf(to, "  %s %s\n", s.name, s.help);
}

int usage() {
  print_usage(stderr);
  return kExitUsage;
}

bool asks_for_help(std::string_view arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  if (asks_for_help(argv[1]) || std::strcmp(argv[1], "help") == 0) {
    print_usage(stdout);
    return 0;
  }
  for (const auto& s : kSubcommands) {
    if (std::strcmp(argv[1], s.name) == 0) {
      // The whole usage, so that the other subcommands are found from any.
      for (int i = 2; i < argc; ++i) {
        // Checked before the subcommand sees its arguments, so --help or -h wins at any position,
        // even where an option's value would stand.
        if (asks_for_help(argv[i])) {
          print_usage(stdout);
          return 0;
        }
      }
      try {
        // For "folioscan convert a.pdf" the subcommand gets argc 2 and argv {"convert", "a.pdf"}.
        return s.run(argc - 1, argv + 1);
      } catch (const std::exception& e) {
        // An exception that escapes a subcommand ends as one message and status 1, distinct from
        // the 2 of a usage error.
        std::fprintf(stderr, "folioscan %s: %s\n", s.name, e.what());
        return 1;
      }
    }
  }
  std::fprintf(stderr, "folioscan: unknown command '%s'\n", argv[1]);
  return usage();
}
