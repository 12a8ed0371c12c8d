#include "folioscan/markdown/postprocess/built_word_lists.h"

namespace folioscan::markdown::postprocess {

bool BuiltWordList::contains(std::string_view word) const {
  if (word.empty() || count == 0) return false;
  const auto at = [this](std::size_t i) {
    return words.substr(offsets[i], offsets[i + 1] - offsets[i] - 1);
  };
  // Binary search over the word indices; string_view compares bytes as unsigned.
  std::size_t lo = 0, hi = count;
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    if (at(mid) < word) lo = mid + 1;
    else hi = mid;
  }
  return lo < count && at(lo) == word;
}

std::optional<BuiltWordList> built_word_list(std::string_view dictionary) {
  if (dictionary == "en_US") return built_words_en_US();
  return std::nullopt;
}

}  // namespace folioscan::markdown::postprocess
