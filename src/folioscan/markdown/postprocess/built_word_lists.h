// Word lists made at build time from the system's Hunspell dictionaries,
// their affixes applied (data/gen_word_list.py): a word is looked up in
// constant data, with nothing to load or keep in memory but the pages the
// lookup reads. English, French and Spanish are built in; German, whose
// dictionary forms compounds by rules a list cannot hold, is read from its
// dictionary when a document needs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace folioscan::markdown::postprocess {

// Words in byte order, front-coded in blocks: each word is one byte of the
// length it shares with the word before, the rest of it and "\n"; a block's
// first word shares nothing. `blocks[b]` is where block b starts and
// `blocks[block_count]` the end of the data; `keys[b]` is block b's first
// word's first eight bytes read big-endian, zero-padded (the search reads
// them, not the words spread over the list).
struct BuiltWordList {
  std::string_view bytes;
  const std::uint32_t* blocks = nullptr;
  const std::uint64_t* keys = nullptr;
  std::size_t block_count = 0;
  // The word as written is one of the list's.
  bool contains(std::string_view word) const;
};

BuiltWordList built_words_en_US();
BuiltWordList built_words_fr_FR();
BuiltWordList built_words_es_ES();

// The built list of a dictionary ("en_US"), none when it has none.
std::optional<BuiltWordList> built_word_list(std::string_view dictionary);

}  // namespace folioscan::markdown::postprocess
