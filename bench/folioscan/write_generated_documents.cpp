// Writes the three generated benchmark documents into a folder
// (text-lines.pdf, ruled-tables.pdf, form-pages.pdf), so scripts can run the
// converter over them as over the corpus: 1,000 pages each, or as many as
// --pages asks (the short forms that memory and time are compared against).
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "folioscan/generated_documents.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int pages = folioscan::bench::kGeneratedPages;
  const bool with_pages = argc == 4 && std::string_view(argv[2]) == "--pages";
  if (with_pages) {
    const std::string_view n = argv[3];
    const auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), pages);
    if (ec != std::errc() || end != n.data() + n.size() || pages < 1) pages = 0;
  }
  if ((argc != 2 && !with_pages) || pages < 1) {
    std::cerr << "usage: " << argv[0] << " FOLDER [--pages N]\n";
    return 2;
  }
  const char* names[] = {"text-lines.pdf", "ruled-tables.pdf", "form-pages.pdf"};
  std::error_code ec;
  fs::create_directories(argv[1], ec);
  const auto docs = folioscan::bench::generated_document_bytes(pages);
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const fs::path target = fs::path(argv[1]) / names[i];
    std::ofstream out(target, std::ios::binary);
    out << docs[i];
    if (!out.flush()) {
      std::cerr << "cannot write " << target.string() << "\n";
      return 1;
    }
  }
  return 0;
}
