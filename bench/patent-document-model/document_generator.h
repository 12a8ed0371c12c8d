// Generates patent documents of a wanted size for the reading benchmark: the
// members a real document carries (parties, classifications, citations, legal
// events, search reports, abstract, description and claims), the description
// growing until the text reaches the size asked for.
#pragma once

#include <cstddef>
#include <string>

namespace patent_document_bench {

std::string generate_document(size_t target_bytes);

}  // namespace patent_document_bench
