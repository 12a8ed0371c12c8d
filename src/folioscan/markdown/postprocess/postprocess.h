// The last step of Markdown generation: dot leaders, runs of spaces, words
// split by line-end hyphenation, page-number lines, bare web addresses,
// spaces before closing brackets and punctuation, blank-line runs, and
// white space at both ends.
//
// The compiled patterns are the stage's one process-wide state: built once,
// on first use, and only read afterwards.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

#include "folioscan/markdown/markdown_options.h"

namespace folioscan::markdown {

// Never starts with white space; always ends with exactly one "\n".
std::string postprocess_markdown(std::string text, const MarkdownOptions& options);

}  // namespace folioscan::markdown

namespace folioscan::markdown::postprocess {

using WordSet = std::unordered_set<std::string>;

// Inside each line (leading indentation kept) runs of spaces become one.
std::string collapse_inner_spaces(std::string_view text);

enum class Dehyphenation : int { Join = 0, KeepHyphen = 1, Unchanged = 2 };
class WordLookup;
// How the pieces `a` and `b` of a word split by a hyphen go back together,
// judged by the words the document uses elsewhere (`words` and `hyphenated`
// hold them lowercase; the pieces are compared in lower case), then by the
// words of its language when `language` is given: a word it knows is joined,
// two words it knows are a compound. Where neither tells, a lower-case `b`
// that is not a conjunction is joined with the hyphen kept.
Dehyphenation dehyphenation_decision(const WordSet& words, const WordSet& hyphenated, std::string_view a,
                                     std::string_view b, WordLookup* language = nullptr);

// Whether the web or mail address that `text` (a paragraph so far) ends on
// goes on at the start of `next_line`, the line printed under it, so that
// the two join without a space: broken after a mark a sentence never ends
// on, before a slash, a dot or a hyphen, or after a slash where more of the
// path follows. A word after a slash may be the sentence's (an address may
// end on its slash), and one after a letter is.
bool address_goes_on(std::string_view text, std::string_view next_line);

}  // namespace folioscan::markdown::postprocess
