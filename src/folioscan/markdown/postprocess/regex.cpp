// PCRE2 behind Regex: compile once, JIT when available, bounded matching.
#include "folioscan/markdown/postprocess/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace folioscan::markdown::postprocess {
namespace {

// Backtracking steps one match call may take. Ordinary lines need a tiny
// fraction of it; a hostile line gives up and stays as it was.
constexpr std::uint32_t kMatchLimit = 10'000'000;
constexpr std::uint32_t kDepthLimit = 10'000;

struct MatchDataDeleter {
  void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};

}  // namespace

std::string_view RegexMatch::group(std::size_t n) const {
  if (n >= pairs_ || ovector_[2 * n] == PCRE2_UNSET) return {};
  return subject_.substr(ovector_[2 * n], ovector_[2 * n + 1] - ovector_[2 * n]);
}

Regex::Regex(std::string_view pattern) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                        PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
  if (!code_) return;
  // Without JIT support the interpreter runs, under the same limits.
  pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
  context_ = pcre2_match_context_create(nullptr);
  if (context_) {
    pcre2_set_match_limit(context_, kMatchLimit);
    pcre2_set_depth_limit(context_, kDepthLimit);
  }
}

Regex::~Regex() {
  pcre2_match_context_free(context_);
  pcre2_code_free(code_);
}

bool Regex::for_each_match(std::string_view subject, const std::function<void(const RegexMatch&)>& on_match) const {
  if (!code_ || !context_) return false;
  std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(pcre2_match_data_create_from_pattern(code_, nullptr));
  if (!data) return false;
  const auto* s = reinterpret_cast<PCRE2_SPTR>(subject.data());
  PCRE2_SIZE at = 0;
  while (at <= subject.size()) {
    const int rc = pcre2_match(code_, s, subject.size(), at, 0, data.get(), context_);
    if (rc == PCRE2_ERROR_NOMATCH) return true;
    if (rc < 0) return false;
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data.get());
    const std::size_t pairs = pcre2_get_ovector_count(data.get());
    on_match(RegexMatch(subject, ov, pairs));
    if (ov[1] > at) {
      at = ov[1];
    } else {
      // An empty match: step over one character so the scan moves on.
      ++at;
      while (at < subject.size() && (static_cast<unsigned char>(subject[at]) & 0xC0) == 0x80) ++at;
    }
  }
  return true;
}

std::optional<std::string> Regex::replace_all(
    std::string_view subject, const std::function<std::optional<std::string>(const RegexMatch&)>& replace) const {
  std::string out;
  std::size_t copied = 0;
  bool replaced = false;
  const bool ok = for_each_match(subject, [&](const RegexMatch& m) {
    auto r = replace(m);
    if (!r) return;
    out.append(subject.substr(copied, m.start() - copied));
    out += *r;
    copied = m.end();
    replaced = true;
  });
  if (!ok) return std::nullopt;
  if (!replaced) return std::string(subject);
  out.append(subject.substr(copied));
  return out;
}

}  // namespace folioscan::markdown::postprocess
