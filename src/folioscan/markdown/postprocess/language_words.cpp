#include "folioscan/markdown/postprocess/language_words.h"

#include <hunspell.h>

#include <array>
#include <cctype>
#include <filesystem>
#include <unordered_map>
#include <vector>

#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::markdown::postprocess {
namespace {

struct Language {
  std::string_view dictionary;
  std::string_view also;                   // a second spelling's dictionary, or empty
  std::array<std::string_view, 8> common;  // short words only the language uses this often
};

constexpr std::array<Language, 4> kLanguages = {{
    // A dictionary loaded costs 25 to 100 ms: the built-in lists hold
    // English in both spellings (en_GB's beside en_US's), French and
    // Spanish; German alone is loaded.
    {"en_US", "", {"the", "and", "of", "to", "is", "that", "with", "for"}},
    {"de_DE", "", {"der", "die", "und", "das", "ist", "nicht", "mit", "den"}},
    {"fr_FR", "", {"le", "les", "et", "des", "est", "une", "dans", "pour"}},
    {"es_ES", "", {"el", "los", "y", "que", "del", "las", "una", "por"}},
}};
// A language is guessed from this many of its common words at least, and
// from more than the share of all words below: a page of figures with an
// English caption is no English text to decide German splits by. A page of
// three narrow columns of names and terms holds a hundred and fifty words
// and three or four of them common ones.
constexpr std::size_t kMinCommonWords = 3;
constexpr std::size_t kMinCommonShareDen = 100;  // 1%
// Longer words are run-together text or identifiers: never looked up.
constexpr std::size_t kMaxLookupBytes = 64;

// The word in the dictionary's 8-bit encoding, or empty when a character
// has no code there.
std::string to_latin1(std::string_view utf8) {
  std::string out;
  for (const char32_t c : fonts::text::decode_utf8(utf8)) {
    if (c > 0xFF) return {};
    out += static_cast<char>(c);
  }
  return out;
}

// Text of terms and names with hardly a short common word (a page of
// keywords, headings over figures, a table of contents) is still told by
// its words, when nearly all of them are one built-in list's and clearly
// fewer another's. German has no built-in list, and its words are rarely
// English ones: such a page stays undecided, as before.
constexpr std::size_t kMinListedWords = 20;
constexpr std::size_t kMaxListedWords = 400;  // the first words are enough
constexpr double kMinListedShare = 0.85;
constexpr double kMinListedLead = 0.15;

std::string guess_from_word_lists(std::string_view text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size() && words.size() < kMaxListedWords) {
    while (i < text.size() && !std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
    // Words that run on into other letters (accents, digits) are left out.
    if (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x80) {
      while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
      continue;
    }
    if (i - start >= 4) words.emplace_back(text.substr(start, i - start));
  }
  if (words.size() < kMinListedWords) return {};
  std::string best;
  double best_share = 0;
  double second_share = 0;
  for (const auto& lang : kLanguages) {
    const auto list = built_word_list(lang.dictionary);
    if (!list) continue;
    std::size_t known = 0;
    // As written (a name) or in lower case (a sentence's or a heading's first word).
    for (const auto& w : words) known += list->contains(w) || list->contains(fonts::text::to_lower(w)) ? 1 : 0;
    const double share = static_cast<double>(known) / static_cast<double>(words.size());
    if (share > best_share) {
      second_share = best_share;
      best_share = share;
      best = lang.dictionary;
    } else if (share > second_share) {
      second_share = share;
    }
  }
  if (best_share < kMinListedShare || best_share - second_share < kMinListedLead) return {};
  return best;
}

}  // namespace

std::string guess_language(std::string_view text) {
  std::unordered_map<std::string, std::size_t> counts;
  std::size_t words = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && !(std::isalpha(static_cast<unsigned char>(text[i])))) ++i;
    const std::size_t start = i;
    while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]))) ++i;
    if (i == start) break;
    ++words;
    if (i - start <= 5) ++counts[fonts::text::to_lower(text.substr(start, i - start))];
  }
  std::string best;
  std::size_t best_count = 0;
  for (const auto& lang : kLanguages) {
    std::size_t n = 0;
    for (const auto w : lang.common)
      if (const auto it = counts.find(std::string(w)); it != counts.end()) n += it->second;
    if (n > best_count) best_count = n, best = lang.dictionary;
  }
  if (best_count >= kMinCommonWords && best_count * kMinCommonShareDen >= words) return best;
  return guess_from_word_lists(text);
}

struct LanguageWords::Dictionary {
  Hunhandle* handle = nullptr;
  bool latin1 = false;
  ~Dictionary() {
    if (handle) Hunspell_destroy(handle);
  }
};

LanguageWords::LanguageWords(std::string_view text, std::string dictionary_dir)
    : text_(text), dir_(std::move(dictionary_dir)) {}

LanguageWords::~LanguageWords() = default;

void LanguageWords::read_from(std::string_view text) {
  const std::lock_guard lock(mutex_);
  if (!loaded_) text_.assign(text);
}

const std::string& LanguageWords::language() {
  const std::lock_guard lock(mutex_);
  load();
  return language_;
}

void LanguageWords::load() {
  if (loaded_) return;
  loaded_ = true;
  language_ = guess_language(text_);
  text_ = {};
  if (language_.empty()) return;
  if ((built_ = built_word_list(language_))) return;
  for (const auto& lang : kLanguages) {
    if (lang.dictionary != language_) continue;
    for (const std::string_view name : {lang.dictionary, lang.also}) {
      if (name.empty()) continue;
      const auto aff = std::filesystem::path(dir_) / (std::string(name) + ".aff");
      const auto dic = std::filesystem::path(dir_) / (std::string(name) + ".dic");
      std::error_code ec;
      if (!std::filesystem::is_regular_file(aff, ec) || !std::filesystem::is_regular_file(dic, ec)) continue;
      try {
        auto d = std::make_unique<Dictionary>();
        d->handle = Hunspell_create(aff.c_str(), dic.c_str());
        if (!d->handle) continue;
        d->latin1 = std::string_view(Hunspell_get_dic_encoding(d->handle)) != "UTF-8";
        dictionaries_.push_back(std::move(d));
      } catch (...) {
        // The library failed to read its files: that dictionary is not there.
      }
    }
  }
  if (dictionaries_.empty()) language_.clear();
}

bool LanguageWords::knows(std::string_view word) {
  if (word.empty() || word.size() > kMaxLookupBytes) return false;
  // Hunspell's handles are not safe to share between threads either.
  const std::lock_guard lock(mutex_);
  load();
  const std::string as_written(word);
  // A sentence's first word is held in lower case.
  const std::string lower = fonts::text::to_lower(word);
  if (built_) {
    // As the dictionary reads case: a word as written, in lower case, or,
    // written with capitals, capitalised (a name in capitals, "PARIS"; not
    // "paris").
    if (built_->contains(as_written) || built_->contains(lower)) return true;
    if (lower == as_written) return false;
    std::string capitalised = lower;
    capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
    return built_->contains(capitalised);
  }
  for (const auto& d : dictionaries_) {
    for (const std::string* form : {&as_written, &lower}) {
      const std::string coded = d->latin1 ? to_latin1(*form) : *form;
      try {
        if (!coded.empty() && Hunspell_spell(d->handle, coded.c_str())) return true;
      } catch (...) {
        return false;
      }
    }
  }
  return false;
}

}  // namespace folioscan::markdown::postprocess
