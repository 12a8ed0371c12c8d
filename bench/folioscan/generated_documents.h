// Three generated 1,000-page documents of different kinds (lines of text, a
// ruled table per page, pages painted through form XObjects) that the
// folioscan benchmarks run over beside the shared corpus; each is written
// once per run and removed when the benchmark exits.
#pragma once

#include <string>
#include <vector>

namespace folioscan::bench {

inline constexpr int kGeneratedPages = 1000;

// The text-lines document.
const std::string& generated_document();
// The ruled-table document (one ruled table per page).
const std::string& ruled_table_document_path();
// All three: text lines, ruled tables, form pages.
const std::vector<std::string>& generated_documents();
// The bytes of the same three documents with `pages` pages each, for the
// comparison of a short document with a long one.
std::vector<std::string> generated_document_bytes(int pages);
// A small hostile file (about 72 KB) whose one content stream piles thousands of
// operands before each operator; not among the documents above.
const std::string& operand_pile_document();

// A PDF of the objects numbered from 1 in order, with their cross-reference
// table; object 1 is the catalog.
std::string pdf_file(const std::vector<std::string>& objs);

}  // namespace folioscan::bench
