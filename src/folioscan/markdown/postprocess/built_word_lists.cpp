#include "folioscan/markdown/postprocess/built_word_lists.h"

#include <string>

namespace folioscan::markdown::postprocess {
namespace {

// The first word of block `b`: it shares nothing, so it stands whole.
std::string_view block_head(const BuiltWordList& list, std::size_t b) {
  const std::size_t start = list.blocks[b] + 1;
  const std::size_t end = list.bytes.find('\n', start);
  return list.bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// The word's first eight bytes as the keys hold them.
std::uint64_t key_of(std::string_view word) {
  std::uint64_t k = 0;
  for (std::size_t i = 0; i < 8; ++i) k = (k << 8) | (i < word.size() ? static_cast<unsigned char>(word[i]) : 0u);
  return k;
}

}  // namespace

bool BuiltWordList::contains(std::string_view word) const {
  if (word.empty() || block_count == 0) return false;
  // The last block whose first word is not after the word (string_view
  // compares bytes as unsigned, the list's order).
  const std::uint64_t key = key_of(word);
  std::size_t lo = 0, hi = block_count;
  while (hi - lo > 1) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (keys[mid] < key || (keys[mid] == key && block_head(*this, mid) <= word)) lo = mid;
    else hi = mid;
  }
  std::string current;
  std::size_t at = blocks[lo];
  const std::size_t end = blocks[lo + 1];
  while (at < end) {
    const std::size_t shared = static_cast<unsigned char>(bytes[at]);
    const std::size_t stop = bytes.find('\n', at + 1);
    if (stop == std::string_view::npos || stop >= end || shared > current.size()) return false;
    current.resize(shared);
    current.append(bytes.substr(at + 1, stop - at - 1));
    if (current == word) return true;
    if (std::string_view(current) > word) return false;
    at = stop + 1;
  }
  return false;
}

std::optional<BuiltWordList> built_word_list(std::string_view dictionary) {
  if (dictionary == "en_US") return built_words_en_US();
  if (dictionary == "fr_FR") return built_words_fr_FR();
  if (dictionary == "es_ES") return built_words_es_ES();
  return std::nullopt;
}

}  // namespace folioscan::markdown::postprocess
