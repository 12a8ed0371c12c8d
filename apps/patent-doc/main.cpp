// patent-doc: command line over the patent document reader.
//
//   patent-doc read FILE   reads one patent document; prints "ok" and exits 0,
//                          or prints the reading error and exits 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "patent-document-model/parse_patent_document.h"

namespace {

constexpr int kUsageError = 2;

int usage() {
  std::cerr << "usage: patent-doc read FILE\n";
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string_view(argv[1]) != "read") return usage();
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::cerr << "patent-doc: cannot open " << argv[2] << "\n";
    return 1;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    std::cerr << "patent-doc: cannot read " << argv[2] << "\n";
    return 1;
  }
  auto result = patent_document_model::parse_patent_document(text);
  if (!result.ok()) {
    std::cout << result.error().to_string() << "\n";
    return 1;
  }
  std::cout << "ok\n";
  return 0;
}
