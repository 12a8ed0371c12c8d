// The patent document reader on arbitrary bytes: any input ends in a document or in
// a located error, never in a crash, a hang or unbounded memory.
#include <cstdint>
#include <string_view>

#include "patent-document-model/parse_patent_document.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto document = patent_document_model::parse_patent_document(text);
  if (!document.ok()) (void)document.error().to_string();
  return 0;
}
