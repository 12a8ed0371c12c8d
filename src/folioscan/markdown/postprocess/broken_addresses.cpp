// Web and mail addresses that a line's end broke in two: the typesetter
// breaks an address after a slash, a dot, an "@" or a hyphen (or anywhere,
// for a browser told to), and the lines come back joined by a space. The
// two pieces are one address again when the first is an address begun (or
// the start of a mail address) and the second reads as its continuation;
// a space between an address and a word of the sentence stays.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "folioscan/markdown/postprocess/postprocess_internal.h"

namespace folioscan::markdown::postprocess {
namespace {

// No address is longer: a longer chain of pieces is no address broken at
// line ends, and the cap keeps the joining of a line linear.
constexpr std::size_t kMaxAddressChars = 500;

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool contains(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

bool starts_web_address(std::string_view t) {
  return t.starts_with("http://") || t.starts_with("https://") || t.starts_with("www.");
}

// Characters a sentence never ends on but an address breaks after; an
// address may end on a slash before the sentence goes on, so a slash is
// none.
bool is_break_char(char c) { return c == '-' || c == '_' || c == '=' || c == '&' || c == '?' || c == '#' || c == '@'; }

// The characters of an address: no brackets, quotes or markup (but the
// backslash that escapes an underscore).
bool address_chars(std::string_view t) {
  for (char c : t)
    if (!(is_ascii_alnum(c) || contains("./-_=&?#@%+~:\\", c))) return false;
  return true;
}

// A dot inside `t` followed by two letters or figures: a domain's or a
// file's ("example.com", "figures.csv"), not an abbreviation's ("e.g.").
bool has_inner_dot(std::string_view t) {
  for (std::size_t i = 0; i + 2 < t.size(); ++i)
    if (t[i] == '.' && is_ascii_alnum(t[i + 1]) && is_ascii_alnum(t[i + 2])) return true;
  return false;
}

// `t` with the punctuation a sentence puts after an address left off.
std::string_view without_trailing_punctuation(std::string_view t) {
  while (!t.empty() && contains(".,;:)!?", t.back())) t.remove_suffix(1);
  return t;
}

// The endings an address breaks before at its last dot: common top-level
// domains and file types ("europa." "eu", "final." "pdf").
bool is_common_ending(std::string_view t) {
  static constexpr std::string_view kEndings[] = {"com", "org", "net", "int", "edu", "gov", "eu",  "uk",  "de",
                                                  "fr",  "info", "pdf", "html", "htm", "php", "csv", "xlsx", "xls",
                                                  "doc", "docx", "txt", "xml", "json", "zip"};
  for (std::string_view e : kEndings)
    if (t == e) return true;
  return false;
}

// A continuation of an address: lower case or a figure first, address
// characters only, and a mark of an address inside it (a path, a domain,
// an "@", a query, a directory's closing slash, a common ending after a
// dot); after a break character, any such run.
bool continues_address(std::string_view piece, std::string_view next, bool after_break) {
  const std::string_view core = without_trailing_punctuation(next);
  if (core.empty() || !is_lower_or_digit(core.front()) || !address_chars(core)) return false;
  // A second address beside the first is one of its own.
  if (starts_web_address(core)) return false;
  if (after_break) return true;
  std::size_t slashes = 0;
  for (char c : core) slashes += c == '/';
  if (slashes >= 2 || has_inner_dot(core) || contains(core, '@') || contains(core, '=') || contains(core, '_') ||
      contains(core, '?'))
    return true;
  // "and/or" after an address is prose; "nual/" after ".../an" its path.
  if (core.back() == '/' && slashes == 1) return true;
  return piece.back() == '.' && is_common_ending(core);
}

// The start of a mail address broken before its "@": a local part ending in
// a dot ("registry.") before "office@court.example.org".
bool mail_local_piece(std::string_view piece, std::string_view next) {
  if (piece.size() < 2 || piece.back() != '.' || !address_chars(piece) || contains(piece, '/')) return false;
  const std::string_view core = without_trailing_punctuation(next);
  const std::size_t at = core.find('@');
  return at != std::string_view::npos && at > 0 && contains(core.substr(at), '.') && is_lower_or_digit(core.front()) &&
         address_chars(core);
}

// A mail address whose domain a break cut before its first dot
// ("office@court-" "justice.org", "office@court." "org").
bool mail_domain_begun(std::string_view piece, std::string_view next) {
  const std::size_t at = piece.find('@');
  if (at == std::string_view::npos || at == 0 || !address_chars(piece) || contains(piece, '/')) return false;
  std::string_view domain = piece.substr(at + 1);
  if (domain.empty() || (domain.back() != '.' && domain.back() != '-')) return false;
  domain.remove_suffix(1);
  const std::string_view core = without_trailing_punctuation(next);
  return !contains(domain, '.') && !core.empty() && is_lower_or_digit(core.front()) && address_chars(core) &&
         !contains(core, '@') && !contains(core, '/');
}

bool joins(std::string_view piece, std::string_view next) {
  if (piece.empty() || next.empty() || piece.size() + next.size() > kMaxAddressChars) return false;
  // "https:/" "/host/path": the break fell between the scheme's slashes;
  // "https://" "www.host.org/path" after them (a scheme is no address alone).
  if ((piece == "http:/" || piece == "https:/") && next.starts_with('/')) return true;
  if ((piece == "http://" || piece == "https://") && is_lower_or_digit(next.front()) &&
      address_chars(without_trailing_punctuation(next)))
    return true;
  const bool web = starts_web_address(piece) && address_chars(piece);
  const bool mail_begun = piece.back() == '@' && address_chars(piece) && piece.size() > 1;
  if (web || mail_begun) return continues_address(piece, next, is_break_char(piece.back()));
  return mail_local_piece(piece, next) || mail_domain_begun(piece, next);
}

std::string join_in_line(std::string_view line) {
  std::vector<std::string_view> tokens;
  for (std::size_t at = 0; at <= line.size();) {
    const std::size_t sp = line.find(' ', at);
    const std::size_t end = sp == std::string_view::npos ? line.size() : sp;
    tokens.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  std::string out;
  out.reserve(line.size());
  std::string piece;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    piece += tokens[k];
    if (k + 1 < tokens.size() && joins(piece, tokens[k + 1])) continue;
    out += piece;
    if (k + 1 < tokens.size()) out += ' ';
    piece.clear();
  }
  return out;
}

// A paragraph that ends on an address broken after a break character or a
// dot (a "?" or a "." reads as the sentence's end) goes on in the next one
// when that one opens with a piece that is plainly an address's.
bool continues_in_next_paragraph(std::string_view before, std::string_view after) {
  const std::size_t sp = before.find_last_of(' ');
  const std::string_view piece = sp == std::string_view::npos ? before : before.substr(sp + 1);
  if (piece.size() < 2 || !(is_break_char(piece.back()) || piece.back() == '.')) return false;
  if (!(starts_web_address(piece) || contains(piece, '@')) || !address_chars(piece)) return false;
  const std::string_view next = after.substr(0, std::min(after.find_first_of(" \n"), after.size()));
  return continues_address(piece, next, false);
}

std::string join_paragraphs_at_addresses(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0;;) {
    const std::size_t gap = text.find("\n\n", at);
    if (gap == std::string_view::npos) {
      out += text.substr(at);
      return out;
    }
    // The break with its further blank lines and the spaces about it.
    std::size_t gap_end = gap + 2;
    while (gap_end < text.size() && (text[gap_end] == '\n' || text[gap_end] == ' ')) ++gap_end;
    std::size_t gap_start = gap;
    while (gap_start > at && text[gap_start - 1] == ' ') --gap_start;
    out += text.substr(at, gap_start - at);
    const std::string_view after = text.substr(gap_end);
    const std::size_t line_start = out.rfind('\n');
    const std::string_view last_line =
        std::string_view(out).substr(line_start == std::string::npos ? 0 : line_start + 1);
    if (!continues_in_next_paragraph(last_line, after)) out += text.substr(gap_start, gap_end - gap_start);
    at = gap_end;
  }
}

bool has_ascii_alnum(std::string_view t) {
  for (char c : t)
    if (is_ascii_alnum(c)) return true;
  return false;
}

// A piece a web or mail address begins with: its scheme or "www.", or a
// local part and its "@".
bool address_begun(std::string_view piece) {
  const std::size_t at = piece.find('@');
  return address_chars(piece) && (starts_web_address(piece) || (at != std::string_view::npos && at > 0));
}

std::string_view first_token(std::string_view text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return {};
  text.remove_prefix(start);
  return text.substr(0, std::min(text.find(' '), text.size()));
}

}  // namespace

bool address_goes_on(std::string_view text, std::string_view next_line) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::size_t sp = text.find_last_of(" \n");
  const std::size_t piece_start = sp == std::string_view::npos ? 0 : sp + 1;
  const std::string_view piece = text.substr(piece_start);
  const std::string_view next = first_token(next_line);
  if (piece.empty() || next.empty() || piece.size() + next.size() > kMaxAddressChars) return false;
  if (joins(piece, next)) return true;
  if (!address_begun(piece)) return false;
  const std::string_view core = without_trailing_punctuation(next);
  if (core.empty() || !address_chars(core) || starts_web_address(core)) return false;
  // Broken before a mark of its own ("/general" "-response.html", "/spring"
  // "/"); a dash alone is the sentence's.
  if (contains("/-._?&=#", core.front())) return core == "/" || has_ascii_alnum(core);
  if (!is_lower_or_digit(core.front())) return false;
  // Broken after a mark a sentence never ends on: the next line goes on with
  // the path, the query or the domain.
  if (is_break_char(piece.back())) return true;
  // After a slash the path goes on when more of it follows ("reports/annual");
  // a word alone may be the sentence's after an address that ends on its
  // slash.
  if (piece.back() == '/') return contains(core, '/');
  return false;
}

std::optional<std::string> unlinked_address_end(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  if (!line.ends_with(')')) return std::nullopt;
  const std::size_t mid = line.rfind("](");
  if (mid == std::string_view::npos) return std::nullopt;
  const std::string_view target = line.substr(mid + 2, line.size() - mid - 3);
  if (mid < target.size() + 1 || line.substr(mid - target.size() - 1, target.size() + 1) != "[" + std::string(target) ||
      !starts_web_address(target))
    return std::nullopt;
  std::string out(line.substr(0, mid - target.size() - 1));
  out += target;
  return out;
}

std::string join_broken_addresses(std::string_view text) {
  const std::string joined = join_paragraphs_at_addresses(text);
  return map_lines(joined, [](std::string_view line) -> std::optional<std::string> {
    if (!contains(line, '/') && !contains(line, '@') && line.find("www.") == std::string_view::npos)
      return std::nullopt;
    return join_in_line(line);
  });
}

}  // namespace folioscan::markdown::postprocess
