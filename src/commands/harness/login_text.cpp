/*
 * Works on single lines of raw terminal output, either to find an https address or to drop escape
 * sequences. The address search needs the raw line: strip_ansi removes a terminal link's command
 * together with the address inside it.
 */
#include "commands/harness/login_text.h"

#include "base/text/unicode_space.h"

namespace commands::harness {

namespace {

constexpr char kBel = '\x07';
constexpr char kEsc = '\x1b';
constexpr std::string_view kLinkMarker = "\x1b]8;;";
constexpr std::string_view kHttps = "https://";

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string text_until_whitespace(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    // Decodes whole characters, so white space of several bytes, such as U+3000, ends the text
    // too.
    auto [cp, len] = base::text::decode_at(text, i);
    if (base::text::is_white_space(cp) || cp == 0x07 || cp == 0x1B) return std::string(text.substr(0, i));
    i += len;
  }
  return std::string(text);
}

std::optional<std::string> extract_login_url(std::string_view line) {
  if (auto first = line.find(kLinkMarker); first != std::string_view::npos) {
    auto piece = line.substr(first + kLinkMarker.size());
    // The closing command of a link starts with the same marker, so the piece is cut there and
    // then at the BEL that ends the address. Where neither is found, substr keeps the whole piece.
    piece = piece.substr(0, piece.find(kLinkMarker));
    piece = piece.substr(0, piece.find(kBel));
    auto address = base::text::trim_white_space(piece);
    if (address.size() >= kHttps.size() && address.substr(0, kHttps.size()) == kHttps) return std::string(address);
  }
  // Reached without a link marker, or when the link's target is not https; the first plain address
  // in the line is used then.
  auto start = line.find(kHttps);
  if (start == std::string_view::npos) return std::nullopt;
  return text_until_whitespace(line.substr(start));
}

std::string strip_ansi(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  std::size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == kBel) {
      ++i;
      continue;
    }
    if (c != kEsc) {
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= line.size()) break;  // a lone ESC at the end
    char next = line[i + 1];
    if (next == '[') {
      // A control sequence runs through its first letter, so ESC "[1;32mok" leaves "ok". One
      // without a letter swallows the rest of the line.
      std::size_t j = i + 2;
      while (j < line.size() && !is_ascii_letter(line[j])) ++j;
      i = j < line.size() ? j + 1 : line.size();
    } else if (next == ']') {
      // An operating-system command is dropped up to its BEL or ESC; a link's visible text follows
      // that end and is kept.
      std::size_t j = i + 2;
      while (j < line.size() && line[j] != kBel && line[j] != kEsc) ++j;
      if (j >= line.size()) {
        i = line.size();
      } else if (line[j] == kBel) {
        i = j + 1;
      } else {
        // ESC ends the command together with the character after it (ST is ESC "\").
        i = std::min(j + 2, line.size());
      }
    } else {
      // ESC and the character after it; a multi-byte character goes whole.
      auto [cp, len] = base::text::decode_at(line, i + 1);
      (void)cp;
      i += 1 + len;
    }
  }
  return out;
}

}  // namespace commands::harness
