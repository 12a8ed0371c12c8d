// Repair of words split by hyphenation at the end of a printed line
// ("exam- ple"): the pieces are joined, joined with a hyphen or left alone,
// judged by the words the document uses elsewhere. Fenced code and table
// rows are left as they are.
#include <optional>
#include <string>
#include <vector>

#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/markdown/postprocess/language_words.h"
#include "folioscan/markdown/postprocess/patterns.h"
#include "folioscan/markdown/postprocess/postprocess.h"
#include "folioscan/markdown/postprocess/postprocess_internal.h"

namespace folioscan::markdown::postprocess {
namespace {

// Longer "words" are run-together text or identifiers: never joined.
constexpr std::size_t kMaxJoinedChars = 40;
// A lowercase second piece must be longer than this to stand as a word.
constexpr std::size_t kMinStandaloneChars = 3;
// Pieces of a compound the language's words tell are at least this long: a
// syllable of one letter ("a- bout") is no word of a compound.
constexpr std::size_t kMinCompoundPieceChars = 2;
// A rewritten line shrinks on every pass, so the passes end; past this many
// passes (only crafted text gets there) the line is left as it stands.
constexpr int kMaxRewritePasses = 32;

// Words that follow a suspended hyphen ("two- and three-fold", "Ost- und
// Westeuropa", "avant- et après-guerre"), in the languages the converter
// meets most.
bool is_suspending_conjunction(std::string_view lower) {
  static constexpr std::string_view kConjunctions[] = {"and", "or",   "nor", "to", "und", "oder",
                                                       "bis", "sowie", "et",  "ou", "en",  "of"};
  for (const auto c : kConjunctions)
    if (lower == c) return true;
  return false;
}

bool keeps_prefix_hyphen(std::string_view lower) { return lower == "non" || lower == "self"; }

bool starts_with_fence(std::string_view line) { return fonts::text_utils::trim_ws_start(line).substr(0, 3) == "```"; }

std::string_view join_pieces(Dehyphenation d, std::string_view a, std::string_view b, std::string& buffer) {
  buffer.assign(a);
  if (d == Dehyphenation::KeepHyphen) buffer += '-';
  buffer += b;
  return buffer;
}

// One pass over a line: emphasised splits, then plain line-end splits.
std::optional<std::string> rewrite_pass(std::string_view line, const WordSet& words, const WordSet& hyphenated,
                                        WordLookup& language) {
  const Patterns& p = patterns();
  std::string buffer;
  auto emphasised = p.emphasised_split.replace_all(line, [&](const RegexMatch& m) -> std::optional<std::string> {
    if (m.group(2) != m.group(3)) return std::nullopt;
    const auto d = dehyphenation_decision(words, hyphenated, m.group(1), m.group(4), &language);
    if (d == Dehyphenation::Unchanged) return std::nullopt;
    return std::string(join_pieces(d, m.group(1), m.group(4), buffer));
  });
  if (!emphasised) return std::nullopt;
  return p.line_end_split.replace_all(*emphasised, [&](const RegexMatch& m) -> std::optional<std::string> {
    const auto d = dehyphenation_decision(words, hyphenated, m.group(1), m.group(2), &language);
    if (d == Dehyphenation::Unchanged) return std::nullopt;
    return std::string(join_pieces(d, m.group(1), m.group(2), buffer));
  });
}

std::string rewrite_line(std::string_view line, const WordSet& words, const WordSet& hyphenated,
                         WordLookup& language) {
  std::string current(line);
  for (int pass = 0; pass < kMaxRewritePasses; ++pass) {
    if (current.find('-') == std::string::npos) break;
    auto next = rewrite_pass(current, words, hyphenated, language);
    if (!next || *next == current) break;
    current = std::move(*next);
  }
  return current;
}

}  // namespace

Dehyphenation dehyphenation_decision(const WordSet& words, const WordSet& hyphenated, std::string_view a,
                                     std::string_view b, WordLookup* language) {
  if (fonts::text::char_count(a) + fonts::text::char_count(b) > kMaxJoinedChars) return Dehyphenation::Unchanged;
  // The tables hold lowercase words: "Infor- mation" joins as "infor- mation" does.
  const std::string la = fonts::text::to_lower(a), lb = fonts::text::to_lower(b);
  if (words.count(la + lb)) return Dehyphenation::Join;
  if (hyphenated.count(la + '-' + lb)) return Dehyphenation::KeepHyphen;
  const auto bs = fonts::text::decode_utf8(b.substr(0, 4));
  if (bs.empty()) return Dehyphenation::Unchanged;
  if (fonts::text::is_uppercase(bs.front())) return Dehyphenation::KeepHyphen;
  // The dictionary reads "nonintegrated" and "selfevident" as words by their
  // affixes, but English writes these prefixes with their hyphen.
  if (language && fonts::text::is_lowercase(bs.front()) && !keeps_prefix_hyphen(la)) {
    std::string joined(a);
    joined += b;
    if (language->knows(joined)) return Dehyphenation::Join;
    if (fonts::text::char_count(a) >= kMinCompoundPieceChars && fonts::text::char_count(b) >= kMinCompoundPieceChars &&
        language->knows(a) && language->knows(b) && !is_suspending_conjunction(lb))
      return Dehyphenation::KeepHyphen;
  }
  if (fonts::text::char_count(b) > kMinStandaloneChars && words.count(la) && words.count(lb)) {
    return Dehyphenation::KeepHyphen;
  }
  // Left apart, a lower-case rest reads as two broken words. With nothing in
  // the document to tell a word broken at a syllable ("sig- nal") from a
  // compound broken at its own hyphen ("state- by", "ci- dessus"), the hyphen
  // stays and the space goes: joined, a compound would become a word that
  // does not exist. A conjunction there is a suspended compound ("pre- and
  // post-war") and stays as it is.
  if (!fonts::text::is_lowercase(bs.front()) || is_suspending_conjunction(lb)) return Dehyphenation::Unchanged;
  return Dehyphenation::KeepHyphen;
}

WordTables hyphenation_word_tables(std::string_view text) {
  const Patterns& p = patterns();
  WordTables tables;
  bool code = false;
  for_each_line(text, [&](std::string_view line) {
    if (starts_with_fence(line)) {
      code = !code;
      return;
    }
    if (code) return;
    std::string scratch(line);
    if (scratch.find('-') != std::string::npos) {
      auto blanked = [](const RegexMatch&) -> std::optional<std::string> { return std::string(" "); };
      if (auto r = p.emphasised_split.replace_all(scratch, blanked)) scratch = std::move(*r);
      if (auto r = p.line_end_split.replace_all(scratch, blanked)) scratch = std::move(*r);
      p.hyphenated_word.for_each_match(scratch, [&](const RegexMatch& m) {
        tables.hyphenated.insert(fonts::text::to_lower(m.group(1)) + '-' + fonts::text::to_lower(m.group(2)));
      });
    }
    p.word.for_each_match(scratch, [&](const RegexMatch& m) { tables.words.insert(fonts::text::to_lower(m.group(0))); });
  });
  return tables;
}

std::string repair_hyphenation(const std::string& text, WordLookup* language_words) {
  const Patterns& p = patterns();
  std::string spaced = map_lines(text, [&](std::string_view line) -> std::optional<std::string> {
    if (line.find(" - ") == std::string_view::npos) return std::nullopt;
    return p.spaced_hyphen.replace_all(line, [](const RegexMatch& m) -> std::optional<std::string> {
      std::string r(m.group(1));
      r += '-';
      r += m.group(2);
      return r;
    });
  });

  // The word tables cost a scan of the whole text; a text without a line to
  // repair never needs them.
  std::optional<WordTables> tables;
  // Loaded only when a split reaches it, once for the caller's document.
  std::optional<LanguageWords> own;
  if (!language_words) language_words = &own.emplace();
  language_words->read_from(spaced);
  WordLookup& language = *language_words;
  bool code = false;
  return map_lines(spaced, [&](std::string_view line) -> std::optional<std::string> {
    if (starts_with_fence(line)) code = !code;
    if (code || fonts::text_utils::trim_ws_start(line).substr(0, 1) == "|") return std::nullopt;
    if (line.find('-') == std::string_view::npos) return std::nullopt;
    if (!tables) tables = hyphenation_word_tables(spaced);
    return rewrite_line(line, tables->words, tables->hyphenated, language);
  });
}

}  // namespace folioscan::markdown::postprocess
