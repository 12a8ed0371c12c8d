// Word lists made at build time from the system's Hunspell dictionaries,
// their affixes applied (data/gen_word_list.py): a word is looked up in
// constant data, with nothing to load. English, the language most documents
// need a line-end split decided in, is built in; the others are read from
// their dictionaries when a document needs them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace folioscan::markdown::postprocess {

// Words in byte order, each followed by "\n"; `offsets[i]` is the start of
// word i and `offsets[count]` the end of the last one's newline.
struct BuiltWordList {
  std::string_view words;
  const std::uint32_t* offsets = nullptr;
  std::size_t count = 0;
  // The word as written is one of the list's.
  bool contains(std::string_view word) const;
};

BuiltWordList built_words_en_US();

// The built list of a dictionary ("en_US"), none when it has none.
std::optional<BuiltWordList> built_word_list(std::string_view dictionary);

}  // namespace folioscan::markdown::postprocess
