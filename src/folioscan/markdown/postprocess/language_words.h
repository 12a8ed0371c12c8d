// The words of a document's language, from the system's Hunspell
// dictionaries: what a line-end hyphen is decided by when the document
// itself uses the word nowhere else ("Ef- fects", "cooper- ation"). The
// language is guessed from the document's commonest short words, and its
// dictionary is loaded on the first question, once per conversion: a
// document without such a split never loads one.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace folioscan::markdown::postprocess {

class WordLookup {
 public:
  virtual ~WordLookup() = default;
  // The text the language is guessed from, should the lookup not have
  // chosen one yet; it must stay alive until the next call of `knows`.
  virtual void read_from(std::string_view text) = 0;
  // The word, as written or in lower case, is a word.
  virtual bool knows(std::string_view word) = 0;
};

class LanguageWords final : public WordLookup {
 public:
  // `text` is the document's text so far (see `read_from`).
  explicit LanguageWords(std::string_view text = {}, std::string dictionary_dir = std::string(kDictionaryDir));
  void read_from(std::string_view text) override {
    if (!loaded_) text_ = text;
  }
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
  void load();
  std::string_view text_;
  std::string dir_;
  bool loaded_ = false;
  std::string language_;
  std::vector<std::unique_ptr<Dictionary>> dictionaries_;
};

// The dictionary name of the language whose commonest short words the text
// uses most ("en_US", "de_DE", "fr_FR", "es_ES"), empty when too few of any.
std::string guess_language(std::string_view text);

}  // namespace folioscan::markdown::postprocess
