// Generates patent documents of a wanted size for the reading benchmark: the
// members a real document carries (parties, classifications, citations, legal
// events, search reports, abstract, description and claims), the description
// growing until the text reaches the size asked for.
#pragma once

#include <cstddef>
#include <string>

namespace patent_document_bench {

std::string generate_document(size_t target_bytes);

// The same document with the members the columns derive from that the reading
// benchmark leaves out (family, figures, C-sets, the three state lists), under
// its own publication number.
std::string generate_column_document(size_t target_bytes, const std::string& publication_number);

}  // namespace patent_document_bench
