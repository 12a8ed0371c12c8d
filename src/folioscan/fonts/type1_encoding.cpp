// Type 1 clear-text tokenizer and built-in encoding reader.
#include "folioscan/fonts/type1_encoding.h"

#include <charconv>

#include "base/text/utf8.h"
#include "folioscan/fonts/font_object_routines.h"
#include "folioscan/fonts/glyph_names.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::type1 {
namespace {

// A PFB segment header: the 0x80 marker, the segment type and a four-byte length.
constexpr std::size_t kPfbHeaderBytes = 6;
constexpr std::size_t kEncodingSlots = 256;

bool is_white(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// White space counts as a delimiter, so token_end stops at either.
bool is_delimiter(char c) {
  switch (c) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return true;
    default:
      return is_white(c);
  }
}

// False for an absent token, so callers can pass next_token's result straight in without testing
// for the end of input.
bool is_word(const std::optional<Type1Token>& t, std::string_view w) {
  return t && t->kind == TokenKind::Word && t->text == w;
}

// The token is consumed even when it is not an integer, so callers give up on failure and do not
// retry.
std::optional<std::int64_t> word_integer(Cursor& c) {
  auto t = next_token(c);
  if (!t || t->kind != TokenKind::Word) return std::nullopt;
  return parse_integer(t->text);
}

// The procedure of `0 1 255 {1 index exch /.notdef put} for`, after its "{":
// only .notdef names, and both .notdef and put present.
bool notdef_procedure(Cursor& c) {
  // Starts at 1 because the caller has already consumed the opening brace; the loop ends at the
  // brace that matches it.
  int depth = 1;
  bool notdef = false, put = false;
  while (depth > 0) {
    auto t = next_token(c);
    if (!t) return false;
    if (t->kind == TokenKind::Open && t->bracket == '{') ++depth;
    if (t->kind == TokenKind::Close && t->bracket == '}') --depth;
    if (t->kind == TokenKind::LiteralName) {
      if (t->text != ".notdef") return false;
      notdef = true;
    }
    put = put || is_word(t, "put");
  }
  return notdef && put;
}

// Starts just after "array" and accepts only the usual statements: the .notdef fill loop, "dup
// code /name put", "readonly" and the closing "def". Anything else, or the end of the text, gives
// NotFound, so a half-read table is never returned.
fonts::Type1Encoding read_encoding_array(Cursor& c) {
  // An empty slot stands for .notdef, which makes the fill loop a matter of syntax only: it is
  // checked but changes no slot.
  std::vector<std::string> slots(kEncodingSlots);
  for (;;) {
    auto t = next_token(c);
    if (!t || t->kind != TokenKind::Word) return fonts::Type1EncodingNotFound{};
    if (t->text == "dup") {
      auto i = word_integer(c);
      if (!i || *i < 0 || *i > 255) return fonts::Type1EncodingNotFound{};
      auto name = next_token(c);
      if (!name || name->kind != TokenKind::LiteralName) return fonts::Type1EncodingNotFound{};
      if (!is_word(next_token(c), "put")) return fonts::Type1EncodingNotFound{};
      auto& slot = slots[static_cast<std::size_t>(*i)];
      // A later entry for the same code wins, and naming it .notdef clears an earlier glyph.
      slot = name->text == ".notdef" ? std::string() : fonts::text::lossy_utf8(name->text);
    } else if (parse_integer(t->text)) {
      // The first number of "0 1 255 {...} for" is already read, so two more must follow before
      // the brace.
      if (!word_integer(c) || !word_integer(c)) return fonts::Type1EncodingNotFound{};
      auto open = next_token(c);
      if (!open || open->kind != TokenKind::Open || open->bracket != '{') return fonts::Type1EncodingNotFound{};
      if (!notdef_procedure(c) || !is_word(next_token(c), "for")) return fonts::Type1EncodingNotFound{};
    } else if (t->text == "readonly") {
      continue;
    } else if (t->text == "def") {
      fonts::Type1EncodingCustom out;
      for (std::size_t i = 0; i < slots.size(); ++i) {
        // Only filled slots are returned, in ascending code order.
        if (!slots[i].empty()) out.emplace_back(static_cast<std::uint8_t>(i), std::move(slots[i]));
      }
      return out;
    } else {
      return fonts::Type1EncodingNotFound{};
    }
  }
}

}  // namespace

// Gives the offset of the first delimiter, which is 0 when the text starts with one and the full
// size when it has none.
std::size_t token_end(std::string_view b) {
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (is_delimiter(b[i])) return i;
  }
  return b.size();
}

// Skips white space and comments, then cuts one token off the front of the cursor. The token's
// text is a view into the same buffer, which must outlive it. An unclosed string gives no token
// and leaves the cursor where it was, so callers must stop at an absent token; asking again would
// give the same answer.
std::optional<Type1Token> next_token(Cursor& c) {
  std::size_t i = 0;
  while (i < c.size()) {
    if (is_white(c[i])) {
      ++i;
    } else if (c[i] == '%') {
      while (i < c.size() && c[i] != '\n' && c[i] != '\r') ++i;
    } else {
      break;
    }
  }
  if (i >= c.size()) {
    c = c.substr(c.size());
    return std::nullopt;
  }
  Type1Token t;
  std::size_t end = i + 1;  // one past the token
  const char b = c[i];
  if (b == '/') {
    t.kind = TokenKind::LiteralName;
    end = i + 1 + token_end(c.substr(i + 1));
    t.text = c.substr(i + 1, end - i - 1);
  } else if (b == '(') {
    int depth = 1;
    std::size_t k = i + 1;
    for (; k < c.size() && depth > 0; ++k) {
      if (c[k] == '\\') {
        // Steps over the escaped character, so that "\(" and "\)" do not change the depth.
        ++k;
      } else if (c[k] == '(') {
        ++depth;
      } else if (c[k] == ')') {
        --depth;
      }
    }
    // Also covers a backslash as the last byte, where k has run past the size; it must be tested
    // before k is used as the end.
    if (depth > 0) return std::nullopt;
    t.kind = TokenKind::String;
    end = k;
  } else if (b == '<') {
    if (i + 1 < c.size() && c[i + 1] == '<') {
      // "<<" has to be tested before the hex string, which starts with the same character.
      t.kind = TokenKind::Open, t.bracket = '<', end = i + 2;
    } else {
      std::size_t close = c.find('>', i + 1);
      if (i + 1 >= c.size() || close == std::string_view::npos) return std::nullopt;
      t.kind = TokenKind::String;
      end = close + 1;
    }
  } else if (b == '>') {
    if (i + 1 < c.size() && c[i + 1] == '>') {
      t.kind = TokenKind::Close, t.bracket = '>', end = i + 2;
    } else {
      // A single '>' becomes a one-character word, so stray input still moves the cursor on.
      t.kind = TokenKind::Word, t.text = c.substr(i, 1);
    }
  } else if (b == '[' || b == '{') {
    t.kind = TokenKind::Open, t.bracket = b;
  } else if (b == ']' || b == '}') {
    t.kind = TokenKind::Close, t.bracket = b;
  } else {
    t.kind = TokenKind::Word;
    // A stray ')' reaches this branch and is itself a delimiter, so token_end gives 0. The minimum
    // of 1 keeps the cursor moving; without it callers would loop forever.
    end = i + std::max<std::size_t>(1, token_end(c.substr(i)));
    t.text = c.substr(i, end - i);
  }
  c = c.substr(end);
  return t;
}

// The whole token must be a decimal number that fits in 64 bits: "+12" gives 12, while "8#101" and
// "12a" are refused.
std::optional<std::int64_t> parse_integer(std::string_view s) {
  if (s.empty() || !base::text::is_valid_utf8(s)) return std::nullopt;
  const bool plus = s[0] == '+';
  if (plus) s.remove_prefix(1);
  // std::from_chars takes a minus sign but no plus, so the plus is removed by hand, and "+-5" has
  // to be refused here.
  if (s.empty() || (plus && s[0] == '-')) return std::nullopt;
  std::int64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Accepts "def" or "readonly def", and consumes the tokens it looks at whether or not they match.
bool followed_by_def(Cursor& c) {
  auto t = next_token(c);
  if (is_word(t, "def")) return true;
  return is_word(t, "readonly") && is_word(next_token(c), "def");
}

// Works in two passes: the first finds where the clear text ends, the second looks for /Encoding
// inside it. The value must be StandardEncoding or an array built entry by entry; a literal array
// in brackets gives NotFound.
fonts::Type1Encoding read_program_encoding(std::string_view bytes) {
  if (bytes.size() > 5 && static_cast<unsigned char>(bytes[0]) == 0x80 && bytes[1] == 0x01) {
    bytes.remove_prefix(kPfbHeaderBytes);
  }
  std::optional<std::string_view> clear;
  for (Cursor c = bytes;;) {
    auto t = next_token(c);
    if (!t) break;
    if (is_word(t, "eexec")) {
      // Token texts point into the program's bytes, so the pointer difference is the offset of
      // "eexec". Matching whole tokens ignores the word inside a comment or a string.
      clear = bytes.substr(0, static_cast<std::size_t>(t->text.data() - bytes.data()));
      break;
    }
  }
  if (!clear) return fonts::Type1EncodingNotFound{};
  Cursor c = *clear;
  int depth = 0;
  for (;;) {
    auto t = next_token(c);
    if (!t) return fonts::Type1EncodingNotFound{};
    if (is_word(t, "begin") || (t->kind == TokenKind::Open && t->bracket == '<')) ++depth;
    if (is_word(t, "end") || (t->kind == TokenKind::Close && t->bracket == '>')) --depth;
    // Depth 1 is the font dictionary itself. In "11 dict begin /FontInfo 9 dict dup begin ... end"
    // the inner part is at depth 2, so an /Encoding there is passed over.
    if (t->kind == TokenKind::LiteralName && t->text == "Encoding" && depth == 1) break;
  }
  auto t = next_token(c);
  if (is_word(t, "StandardEncoding")) {
    if (followed_by_def(c)) return fonts::Type1EncodingStandard{};
    return fonts::Type1EncodingNotFound{};
  }
  if (!t || t->kind != TokenKind::Word) return fonts::Type1EncodingNotFound{};
  auto n = parse_integer(t->text);
  // Bounds the declared size to what single-byte codes can address.
  if (!n || *n < 1 || *n > 256 || !is_word(next_token(c), "array")) return fonts::Type1EncodingNotFound{};
  return read_encoding_array(c);
}

// Fills in from the embedded program only where the font dictionary leaves room: no base encoding
// chosen yet, a Type 1 subtype, and an /Encoding that is absent or a dictionary without
// /BaseEncoding. A standard program encoding sets just base_encoding; a custom one adds to the
// code tables and named_codes.
void apply_embedded_encoding(const pdf::Object& font, fonts::FontProgramCache& cache,
                             std::optional<fonts::BaseEncodingId>& base_encoding,
                             std::map<std::uint8_t, char32_t>& code_to_char,
                             std::map<std::uint8_t, std::string>& code_to_text,
                             std::set<std::uint8_t>& named_codes) {
  if (base_encoding) return;
  // Codes were named but none of them gave a character or text, so the tables are left as they
  // are.
  if (!named_codes.empty() && code_to_char.empty() && code_to_text.empty()) return;
  auto subtype = fonts::object_as_name(font.get("Subtype"));
  if (subtype != "Type1" && subtype != "MMType1") return;
  if (auto e = font.get("Encoding")) {
    auto d = fonts::resolve_dict(*e);
    if (!d || d->has("BaseEncoding")) return;
  }
  auto desc = fonts::font_descriptor(font);
  if (!desc) return;
  auto ref = desc->get("FontFile");
  // The reference's object id is the cache key, so a font file that is not a reference is not
  // read.
  if (!ref || !ref->is_reference()) return;
  const pdf::ObjectId id = *ref->reference_id();
  auto it = cache.type1_encodings.find(id);
  if (it == cache.type1_encodings.end()) {
    auto bytes = fonts::stream_bytes_by_id(*ref, cache.program_bytes);
    // The result is stored even when the bytes could not be had, so fonts sharing a program do not
    // repeat the attempt.
    fonts::Type1Encoding enc = bytes ? read_program_encoding(*bytes) : fonts::Type1Encoding{};
    it = cache.type1_encodings.emplace(id, std::move(enc)).first;
  }
  if (std::holds_alternative<fonts::Type1EncodingStandard>(it->second)) {
    base_encoding = fonts::BaseEncodingId::Standard;
    return;
  }
  const auto* entries = std::get_if<fonts::Type1EncodingCustom>(&it->second);
  if (!entries) return;
  // Codes already in named_codes are skipped, so names given by the font dictionary take
  // precedence over the program's.
  fonts::merge_program_codes(fonts::program_encoding_texts(*entries, named_codes, fonts::base_font_text(font)), code_to_char,
                             code_to_text);
  std::set<std::uint8_t> entry_codes;
  // Collects each code the program names, including those whose text was dropped or skipped above.
  for (const auto& [code, name] : *entries) entry_codes.insert(code);
  // Codes the program leaves undefined are marked as named although they get no text; 0x20 is left
  // out of this. The counter is an int because a uint8_t would wrap at 255 and never end the loop.
  for (int c = 0; c < 256; ++c) {
    auto code = static_cast<std::uint8_t>(c);
    if (code != 0x20 && !entry_codes.count(code)) named_codes.insert(code);
  }
}

}  // namespace folioscan::fonts::type1

namespace folioscan::fonts {

std::map<std::uint8_t, std::string> program_encoding_texts(
    const std::vector<std::pair<std::uint8_t, std::string>>& entries, const std::set<std::uint8_t>& skip,
    const std::optional<std::string>& base_font) {
  std::map<std::uint8_t, std::string> out;
  for (const auto& [code, name] : entries) {
    if (skip.count(code)) continue;
    std::optional<std::string> t = fonts::glyph_names::glyph_name_to_text(name);
    if (!t) {
      // The fallback is asked only when the name has no text at all; a name that maps to an empty
      // text is dropped just below.
      if (auto c = aptos_glyph_fallback(name, base_font)) t = fonts::text::utf8_of(*c);
    }
    if (!t || t->empty()) continue;
    // A mark alone stays: the program draws it (TeX's \not is negationslash,
    // U+0338, before its relation), and dropped, its code would fall back to
    // the byte's letter ("6=" for the not-equal sign).
    bool private_use = false;
    // One private-use character rejects the whole text. The ranges are U+E000 to U+F8FF and
    // everything above U+EFFFF, which takes in planes 15 and 16.
    for (char32_t ch : fonts::text::decode_utf8(*t)) private_use = private_use || (ch >= 0xE000 && ch <= 0xF8FF) || ch > 0xEFFFF;
    if (private_use) continue;
    out[code] = std::move(*t);
  }
  return out;
}

}  // namespace folioscan::fonts
