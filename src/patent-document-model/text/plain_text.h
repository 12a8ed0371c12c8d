// Plain text of document text: the words and the line structure of lists,
// tables and preformatted text, without page markers, images, chemistry,
// section markers or deleted content.
//
// Inline content is appended to the caller's text in place; lists, definition
// lists, tables and preformatted text are set off on lines of their own. The
// recursion follows the nesting of the document text, which the reader bounds.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "patent-document-model/document_text.h"

namespace patent_document_model::text {

void append_plain_text(std::span<const Node> nodes, std::string& out);
std::string nodes_plain_text(std::span<const Node> nodes);
// Each node's own text before its children's, with nothing between them.
void append_math_text(const MathNode& math, std::string& out);
// "\n", the text, "\n" (also for an empty text).
void append_set_off(std::string_view text, std::string& out);
// The trimmed non-empty texts of the claim's text elements, one a line.
std::string claim_plain_text(std::span<const ClaimContent> content);
// The trimmed non-empty headings and paragraphs, separated by empty lines.
std::string blocks_plain_text(std::span<const Block> blocks);

}  // namespace patent_document_model::text
