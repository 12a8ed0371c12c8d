/*
 * Turns version text into a SemVer, writes one back as text and ranks two of them. Parsing first
 * cuts off the build and pre-release parts, then reads the three numbers and the identifier lists,
 * and the first rule broken ends it with a message. Identifiers are kept as text, so their digits
 * have no size limit, and comparing decides anew whether each is a number. The functions share no
 * state and can be called in any order.
 */
#include "commands/updater/semver.h"

#include <algorithm>
#include <charconv>

namespace commands::updater {
namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier_char(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// `what` names the part in the message. Since everything but digits is refused first, the
// conversion below can fail only by overflow, as 18446744073709551616 does.
base::Result<std::uint64_t, std::string> read_number(std::string_view part, std::string_view what) {
  if (part.empty()) return base::Err("empty string, expected a semver version " + std::string(what));
  if (!is_digits(part)) return base::Err("unexpected character in " + std::string(what) + " version number");
  // "0" alone is valid; "01" is not.
  if (part.size() > 1 && part[0] == '0') return base::Err("invalid leading zero in " + std::string(what) + " version number");
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc() || end != part.data() + part.size()) {
    return base::Err("value of " + std::string(what) + " version number exceeds u64::MAX");
  }
  return value;
}

// Splits at the dots: "rc.1" gives "rc" and "1". An empty text, a leading or trailing dot and two
// dots in a row all yield an empty segment, which is an error.
base::Result<std::vector<std::string>, std::string> read_identifiers(std::string_view text, bool pre) {
  std::vector<std::string> out;
  const std::string what = pre ? "pre-release" : "build metadata";
  std::size_t start = 0;
  for (;;) {
    std::size_t dot = text.find('.', start);
    std::string_view id = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return base::Err("empty identifier segment in " + what);
    if (!std::all_of(id.begin(), id.end(), is_identifier_char)) return base::Err("unexpected character in " + what);
    // Only a purely numeric pre-release identifier is held to this: "01" fails, "01a" passes, and
    // build metadata may be "001".
    if (pre && is_digits(id) && id.size() > 1 && id[0] == '0') return base::Err("invalid leading zero in " + what + " identifier");
    out.emplace_back(id);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return out;
}

int compare_identifier(const std::string& a, const std::string& b) {
  const bool an = is_digits(a);
  const bool bn = is_digits(b);
  if (an && bn) {
    // Digits without leading zeros: a longer number is a greater one.
    std::string_view x = a, y = b;
    while (x.size() > 1 && x[0] == '0') x.remove_prefix(1);
    while (y.size() > 1 && y[0] == '0') y.remove_prefix(1);
    // Compared as text so that numbers beyond 64 bits work too: 9 against 10 is settled by length,
    // 19 against 21 by the first digit. The zeros are stripped above because build identifiers may
    // carry them, and they would spoil the length rule.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return x.compare(y) < 0 ? -1 : (x == y ? 0 : 1);
  }
  if (an != bn) return an ? -1 : 1;
  return a < b ? -1 : (a == b ? 0 : 1);
}

// The first pair that differs decides. If one list is the start of the other, the shorter ranks
// lower: alpha comes before alpha.1, and an empty list before any other.
int compare_lists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (int c = compare_identifier(a[i], b[i]); c != 0) return c;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

int compare_number(std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a == b ? 0 : 1); }

}  // namespace

base::Result<SemVer, std::string> parse_semver(std::string_view text) {
  if (text.empty()) return base::Err(std::string("empty string, expected a semver version"));
  SemVer v;
  std::string_view core = text;
  std::string_view build_text, pre_text;
  bool has_build = false, has_pre = false;
  // The plus is cut off before the dash is looked for, because build metadata may contain dashes:
  // in "1.2.3+a-b" the dash belongs to the build part and there is no pre-release.
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    build_text = core.substr(plus + 1);
    core = core.substr(0, plus);
    has_build = true;
  }
  // Only the first dash separates; later ones stay in the identifier, so "1.2.3-x-y" has the
  // pre-release "x-y".
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    pre_text = core.substr(dash + 1);
    core = core.substr(0, dash);
    has_pre = true;
  }
  const auto first = core.find('.');
  if (first == std::string_view::npos) return base::Err(std::string("unexpected end of input while parsing minor version number"));
  const auto second = core.find('.', first + 1);
  if (second == std::string_view::npos) return base::Err(std::string("unexpected end of input while parsing patch version number"));
  TRY_ASSIGN(v.major, read_number(core.substr(0, first), "major"));
  TRY_ASSIGN(v.minor, read_number(core.substr(first + 1, second - first - 1), "minor"));
  TRY_ASSIGN(v.patch, read_number(core.substr(second + 1), "patch"));
  // The flag, not the text, tells whether the part was given: "1.2.3-" has an empty pre-release
  // text and must fail, while "1.2.3" is fine.
  if (has_pre) {
    TRY_ASSIGN(v.pre, read_identifiers(pre_text, true));
  }
  if (has_build) {
    TRY_ASSIGN(v.build, read_identifiers(build_text, false));
  }
  return v;
}

std::string canonical_text(const SemVer& v) {
  std::string out = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  // The lead character goes before the first identifier and dots before the others; an empty list
  // adds nothing, not even the lead.
  auto join = [&out](char lead, const std::vector<std::string>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i) {
      out += i == 0 ? lead : '.';
      out += ids[i];
    }
  };
  join('-', v.pre);
  join('+', v.build);
  return out;
}

int compare_versions(const SemVer& a, const SemVer& b) {
  if (int c = compare_number(a.major, b.major); c != 0) return c;
  if (int c = compare_number(a.minor, b.minor); c != 0) return c;
  if (int c = compare_number(a.patch, b.patch); c != 0) return c;
  // Must come before the list comparison, which would rank the empty list first and so put 1.0.0
  // below 1.0.0-rc.1.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? 1 : -1;
  if (int c = compare_lists(a.pre, b.pre); c != 0) return c;
  return compare_lists(a.build, b.build);
}

}  // namespace commands::updater
