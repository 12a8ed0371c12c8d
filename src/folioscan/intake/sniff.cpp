// Header search and the sniffing of inputs that are plainly not PDFs.
#include "folioscan/intake/sniff.h"

#include <algorithm>

#include "base/text/ascii.h"
#include "folioscan/intake/byte_scan.h"

namespace folioscan::intake {
namespace {

constexpr std::string_view kHeader = "%PDF-";

bool is_line_end(char c) { return c == '\n' || c == '\r'; }

// 0 perfect ("%PDF-d.d" on a line of its own start), 1 a digit follows, 2 else.
int grade(std::string_view window, std::size_t at) {
  // A candidate starts at offset 1023 at the latest, so its version ends at 1030 and the byte
  // after it is at 1031, still inside the 1033-byte window. The window's end is therefore met only
  // where the input itself ends.
  const std::size_t after = at + kHeader.size();
  const bool line_start = at == 0 || is_line_end(window[at - 1]);
  // "%PDF-1.7" followed by a line end or by the end of the input passes; "%PDF-1.7 x" does not and
  // falls to grade 1.
  if (line_start && after + 3 <= window.size() && base::text::is_ascii_digit(window[after]) && window[after + 1] == '.' &&
      base::text::is_ascii_digit(window[after + 2]) && (after + 3 == window.size() || is_line_end(window[after + 3])))
    return 0;
  if (after < window.size() && base::text::is_ascii_digit(window[after])) return 1;
  return 2;
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only `text` is folded to lower case, so `prefix` must be given in lower case or its capitals
// never match.
bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (lower_ascii(text[i]) != prefix[i]) return false;
  return true;
}

bool starts_with_bytes(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_printable(unsigned char b) { return (b >= 33 && b <= 126) || is_pdf_whitespace(b); }

}  // namespace

// Returns at once on a perfect header. Otherwise the best-graded candidate wins, so "%PDF-x" at 0
// loses to "%PDF-1.4 x" at 40.
std::optional<std::size_t> find_pdf_header(std::string_view bytes) {
  if (bytes.size() < kHeader.size()) return std::nullopt;
  const std::string_view window = bytes.substr(0, kHeaderWindow);
  std::optional<std::size_t> best;
  int best_grade = 3;
  for (std::size_t at = 0; at < kHeaderSearchOffsets && at + kHeader.size() <= bytes.size(); ++at) {
    if (bytes.compare(at, kHeader.size(), kHeader) != 0) continue;
    const int g = grade(window, at);
    if (g == 0) return at;
    // The strict comparison keeps the earliest of equally graded candidates, and the starting
    // grade of 3 lets the first one in whatever its grade.
    if (g < best_grade) {
      best = at;
      best_grade = g;
    }
  }
  return best;
}

std::optional<std::string_view> sniff_input_kind(std::string_view bytes) {
  if (find_pdf_header(bytes)) return std::nullopt;
  if (bytes.empty()) return "file is empty";
  std::string_view t = bytes;
  // The byte order mark and leading white space are dropped for the markup and JSON tests only;
  // the signature and text tests below go back to `bytes`.
  if (starts_with_bytes(t, "\xEF\xBB\xBF")) t.remove_prefix(3);
  while (!t.empty() && is_pdf_whitespace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  constexpr std::string_view kHtml = "file appears to be HTML";
  constexpr std::string_view kXml = "file appears to be XML";
  // The HTML tests have to come before the general '<' test, which would report these inputs as
  // XML.
  if (starts_with_nocase(t, "<!doctype html")) return kHtml;
  if (starts_with_nocase(t, "<html") || starts_with_nocase(t, "<head") || starts_with_nocase(t, "<body")) return kHtml;
  if (!t.empty() && t.front() == '<') {
    if (starts_with_nocase(t, "<?xml")) return kXml;
    // Input starting with "<%" is called neither HTML nor XML and goes on to the signature and
    // plain-text tests.
    if (!starts_with_bytes(t, "<%")) return kXml;
  } else if (!t.empty() && (t.front() == '{' || t.front() == '[')) {
    return "file appears to be JSON";
  }
  if (starts_with_bytes(bytes, "\x89PNG")) return "file appears to be a PNG image";
  if (starts_with_bytes(bytes, "\xFF\xD8\xFF")) return "file appears to be a JPEG image";
  if (starts_with_bytes(bytes, std::string_view("PK\x03\x04", 4))) return "file appears to be a ZIP archive (possibly an Office document)";
  const std::size_t n = std::min(bytes.size(), kTextSniffBytes);
  const auto printable = static_cast<std::size_t>(std::count_if(
      bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), [](char c) { return is_printable(static_cast<unsigned char>(c)); }));
  // More than three quarters must be printable: of 512 bytes at least 385, of 10 bytes at least 8,
  // as 30 / 4 rounds down to 7. n is never 0 here, because empty input returned earlier.
  if (printable > (3 * n) / 4) return "file appears to be plain text";
  return "file is not a PDF";
}

}  // namespace folioscan::intake
