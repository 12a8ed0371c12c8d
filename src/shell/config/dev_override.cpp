/*
 * Lets environment variables replace configured settings in the dev channel. dev_override reads
 * the variable through the given lookup and trims it with trim_unicode_whitespace, which works on
 * code points paired with byte offsets; the configured value stays when a step yields nothing.
 */
#include "shell/config/dev_override.h"

#include <cstdlib>
#include <vector>

#include "base/text/white_space.h"

namespace shell {

namespace {

// Decodes UTF-8 into code points; none on any malformed, overlong or surrogate form.
std::optional<std::vector<std::pair<char32_t, std::size_t>>> decode(std::string_view s) {
  std::vector<std::pair<char32_t, std::size_t>> out;  // code point, byte offset
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's high bits give the sequence length; a stray continuation byte, or 0xF8 and
    // above, gives 0 and fails the whole text.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return std::nullopt;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      // Each continuation byte adds six bits: E2 80 83 goes from 0x2 to 0x80 to 0x2003, an em
      // space.
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below the two-byte minimum of 0x80, and is refused as overlong.
    if (cp < kMinForLength[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.emplace_back(cp, i);
    i += len;
  }
  return out;
}


}  // namespace

std::optional<std::string> process_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::optional<std::string> trim_unicode_whitespace(std::string_view text) {
  auto cps = decode(text);
  if (!cps) return std::nullopt;
  std::size_t first = 0;
  std::size_t last = cps->size();
  while (first < last && base::text::is_white_space((*cps)[first].first)) ++first;
  while (last > first && base::text::is_white_space((*cps)[last - 1].first)) --last;
  if (first == last) return std::string();
  std::size_t begin = (*cps)[first].second;
  // last is one past the kept code points, so its offset is where the trailing blanks begin. For "
  // ab " first is 1 and last is 3, which keeps bytes 1 and 2.
  std::size_t end = last == cps->size() ? text.size() : (*cps)[last].second;
  return std::string(text.substr(begin, end - begin));
}

std::string dev_override(std::string_view channel, const char* variable, const std::string& configured,
                         const EnvLookup& env) {
  if (channel != "dev") return configured;
  auto value = env(variable);
  if (!value) return configured;
  auto trimmed = trim_unicode_whitespace(*value);
  if (!trimmed || trimmed->empty()) return configured;
  return *trimmed;
}

}  // namespace shell
