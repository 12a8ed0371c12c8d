// The steps of post-processing and the line walks they share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "folioscan/markdown/postprocess/postprocess.h"

namespace folioscan::markdown::postprocess {

// Every line of `text` split at "\n" (a final "\n" leaves an empty last line).
void for_each_line(std::string_view text, const std::function<void(std::string_view)>& on_line);
// The lines rewritten by `fn` (none keeps a line) and rejoined with "\n".
std::string map_lines(std::string_view text, const std::function<std::optional<std::string>(std::string_view)>& fn);

struct WordTables {
  WordSet words;       // runs of three or more letters, lowercase
  WordSet hyphenated;  // "a-b" with pieces of two or more letters, lowercase
};
// The words of the text outside fenced code, split words left out.
WordTables hyphenation_word_tables(std::string_view text);

std::string collapse_dot_leaders(const std::string& text);
class WordLookup;
// `language_words`, when given, serves every call of one document.
std::string repair_hyphenation(const std::string& text, WordLookup* language_words = nullptr);
// Lines that hold only a page label. With `largest_page_number`, a label whose
// first figure is above it is no page number of this document and stays.
std::string remove_page_number_lines(std::string_view text,
                                     std::optional<std::uint32_t> largest_page_number = std::nullopt);
// Hyphens between two Arabic letters (a justified line's kashida fills) left
// out.
std::string drop_kashida_fills(std::string_view text);
// Addresses a line's end broke in two, whole again.
std::string join_broken_addresses(std::string_view text);
// `line` with the link it ends on, one that shows its own web address (as
// link_urls writes a bare one), as the bare address again; none when it ends
// otherwise.
std::optional<std::string> unlinked_address_end(std::string_view line);
std::string link_urls(std::string_view text);
std::string drop_space_before_brackets(std::string_view text);
std::string drop_space_before_punctuation(std::string_view text);
std::string collapse_blank_lines(std::string_view text);

}  // namespace folioscan::markdown::postprocess
