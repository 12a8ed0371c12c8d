// `folioscan render-items DUMP|-`: dump-items lines (items and rectangles)
// rendered as one document through the path of pre-extracted spans: all pages
// in one call, page furniture removed, the median item size as base size.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "commands.h"
#include "item_reader.h"
#include "folioscan/markdown/analysis/font_size_stats.h"
#include "folioscan/markdown/render_pages.h"

namespace folioscan::cli {

int run_render_items(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: folioscan render-items DUMP|-\n", stderr);
    return 2;
  }
  const std::string_view path = argv[1];
  std::ifstream file;
  if (path != "-") {
    file.open(std::string(path), std::ios::binary);
    if (!file) {
      std::fprintf(stderr, "folioscan render-items: %s: cannot open\n", argv[1]);
      return 1;
    }
  }
  auto dumped = read_dumped_items(path == "-" ? std::cin : file);
  if (!dumped.ok()) {
    std::fprintf(stderr, "folioscan render-items: %s: %s\n", argv[1], dumped.error().c_str());
    return 1;
  }
  const float base = markdown::median_font_size(dumped->items).value_or(markdown::analysis::kDefaultBodySize);
  std::string md = markdown::render_items(std::move(dumped->items), markdown::spans_markdown_options(base),
                                          dumped->rects);
  std::fwrite(md.data(), 1, md.size(), stdout);
  return 0;
}

}  // namespace folioscan::cli
