// The words of a document's language, from the system's Hunspell
// dictionaries: what a line-end hyphen is decided by when the document
// itself uses the word nowhere else ("Ef- fects", "cooper- ation"). The
// language is guessed from the document's commonest short words on the first
// question, once per conversion. English, French and Spanish words are lists
// built in at build time (built_word_lists.h), so such a document loads
// nothing; German's dictionary is loaded then, so a document without such a
// split never loads one. One lookup may serve the pages of a document from several
// threads: it guards its own state.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/markdown/postprocess/built_word_lists.h"

namespace folioscan::markdown::postprocess {

class WordLookup {
 public:
  virtual ~WordLookup() = default;
  // The text the language is guessed from, should the lookup not have
  // chosen one yet (kept as a copy until then).
  virtual void read_from(std::string_view text) = 0;
  // The word, as written or in lower case, is a word.
  virtual bool knows(std::string_view word) = 0;
};

class LanguageWords final : public WordLookup {
 public:
  // `text` is the document's text so far (see `read_from`).
  explicit LanguageWords(std::string_view text = {}, std::string dictionary_dir = std::string(kDictionaryDir));
  void read_from(std::string_view text) override;
  ~LanguageWords() override;
  LanguageWords(const LanguageWords&) = delete;
  LanguageWords& operator=(const LanguageWords&) = delete;
  bool knows(std::string_view word) override;
  // The dictionary the text's language chose ("en_US"), empty when none;
  // guessed on first use.
  const std::string& language();

  // Where Debian's hunspell-* packages put their dictionaries.
  static constexpr std::string_view kDictionaryDir = "/usr/share/hunspell";

 private:
  struct Dictionary;
  void load();  // with `mutex_` held
  std::mutex mutex_;
  std::string text_;
  std::string dir_;
  bool loaded_ = false;
  std::string language_;
  std::optional<BuiltWordList> built_;  // the language's built-in list, when it has one
  std::vector<std::unique_ptr<Dictionary>> dictionaries_;
};

// The dictionary name of the language whose commonest short words the text
// uses most ("en_US", "de_DE", "fr_FR", "es_ES"); with too few of any, the
// built-in list that holds nearly all the text's longer words and clearly
// more than another; else empty.
std::string guess_language(std::string_view text);

}  // namespace folioscan::markdown::postprocess
