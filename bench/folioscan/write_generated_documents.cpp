// Writes the three generated 1,000-page benchmark documents into a folder
// (text-lines.pdf, ruled-tables.pdf, form-pages.pdf), so scripts can run the
// converter over them as over the corpus.
#include <filesystem>
#include <iostream>
#include <string>

#include "folioscan/generated_documents.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " FOLDER\n";
    return 2;
  }
  const char* names[] = {"text-lines.pdf", "ruled-tables.pdf", "form-pages.pdf"};
  std::error_code ec;
  fs::create_directories(argv[1], ec);
  const auto& docs = folioscan::bench::generated_documents();
  for (std::size_t i = 0; i < docs.size(); ++i) {
    const fs::path target = fs::path(argv[1]) / names[i];
    fs::copy_file(docs[i], target, fs::copy_options::overwrite_existing, ec);
    if (ec) {
      std::cerr << "cannot write " << target.string() << ": " << ec.message() << "\n";
      return 1;
    }
  }
  return 0;
}
