// A compiled PCRE2 pattern (UTF-8, Unicode properties, invalid UTF-8
// tolerated, JIT where the platform has it) with a match limit, and the
// replace-every-match loop the post-processing steps share. A pattern is
// compiled once and then only read, so one may serve several threads.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct pcre2_real_code_8;
struct pcre2_real_match_context_8;

namespace folioscan::markdown::postprocess {

// One match: the whole matched text and its numbered groups (group 0 is the
// whole match; an unset group reads empty).
class RegexMatch {
 public:
  RegexMatch(std::string_view subject, const std::size_t* ovector, std::size_t pairs)
      : subject_(subject), ovector_(ovector), pairs_(pairs) {}
  std::string_view group(std::size_t n) const;
  std::size_t start() const { return ovector_[0]; }
  std::size_t end() const { return ovector_[1]; }

 private:
  std::string_view subject_;
  const std::size_t* ovector_;
  std::size_t pairs_;
};

class Regex {
 public:
  explicit Regex(std::string_view pattern);
  ~Regex();
  Regex(const Regex&) = delete;
  Regex& operator=(const Regex&) = delete;

  bool valid() const { return code_ != nullptr; }
  // Calls `on_match` for every leftmost-first, non-overlapping match, from
  // the start. False when matching failed (match limit, bad pattern): the
  // matches reported so far stand, the rest of the subject went unscanned.
  bool for_each_match(std::string_view subject, const std::function<void(const RegexMatch&)>& on_match) const;
  // Every match replaced by what `replace` returns, or kept when it returns
  // none. None when matching failed: the caller keeps its text.
  std::optional<std::string> replace_all(
      std::string_view subject, const std::function<std::optional<std::string>(const RegexMatch&)>& replace) const;

 private:
  pcre2_real_code_8* code_ = nullptr;
  pcre2_real_match_context_8* context_ = nullptr;
};

}  // namespace folioscan::markdown::postprocess
