// The weight class and boldness read from a font's name: the name is cut into
// pieces and camel-case tokens, and weight words, abbreviations and compound
// forms are matched token by token; the weight found last wins.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts::text_utils {
namespace {

using Entry = std::pair<std::string_view, std::uint16_t>;

// Compared with a whole lowercased token. Pairs such as "ultra" and "light" are tried before this
// table, since "ultra" alone means 900 here.
constexpr std::array<Entry, 20> kWeightWords{{
    {"thin", 100},      {"hairline", 100},  {"extralight", 200}, {"ultralight", 200},
    {"light", 300},     {"book", 400},      {"roman", 400},      {"normal", 400},
    {"regular", 400},   {"medium", 500},    {"demi", 600},       {"semibold", 600},
    {"demibold", 600},  {"bold", 700},      {"extrabold", 800},  {"ultrabold", 800},
    {"black", 900},     {"heavy", 900},     {"ultra", 900},      {"extrablack", 900},
}};

// Used only for mixed-case tokens after the first one: "Bd" counts as 700, while "BD" and "bd" are
// not looked up here.
constexpr std::array<Entry, 21> kWeightAbbreviations{{
    {"th", 100},  {"xlt", 200}, {"ultlt", 200}, {"lt", 300},   {"rg", 400},   {"bk", 400},
    {"reg", 400}, {"md", 500},  {"med", 500},   {"medi", 500}, {"sb", 600},   {"dm", 600},
    {"sbd", 600}, {"smbd", 600}, {"dmbd", 600}, {"bd", 700},   {"xbd", 800},  {"hv", 900},
    {"ult", 900}, {"blk", 900}, {"xblk", 900},
}};

// Order matters: the first entry that matches gives the weight.
constexpr std::array<Entry, 6> kCompoundWords{{
    {"extralight", 200}, {"ultralight", 200}, {"extrabold", 800},
    {"ultrabold", 800},  {"semibold", 600},   {"demibold", 600},
}};

// Searched for inside longer tokens by table_lookup, after the compound words.
constexpr std::array<Entry, 13> kTableWords{{
    {"black", 900},   {"heavy", 900}, {"ultra", 900},  {"bold", 700},    {"demi", 600},
    {"medium", 500},  {"light", 300}, {"regular", 400}, {"roman", 400}, {"book", 400},
    {"normal", 400},  {"thin", 100},  {"hairline", 100},
}};

// The longest comes first, because only one suffix is removed: with "mt" in front, "boldpsmt"
// would be cut to "boldps" and no longer end in "bold".
constexpr std::array<std::string_view, 3> kStripSuffixes{"psmt", "mt", "ps"};

// Words that may follow a weight in the first piece of a name without cancelling it.
constexpr std::array<std::string_view, 16> kStyleWords{
    "it",     "cn",      "cd",      "obl",      "ext",      "std",       "pro",       "ital",
    "cond",   "italic",  "narrow",  "oblique",  "extended", "expanded",  "condensed", "compressed"};

// `text` is only a view and `lower` is a copy of its own. `piece` numbers the non-empty parts
// between separators, from 0.
struct Token {
  std::string_view text;
  std::string lower;  // ASCII letters lowercased
  std::size_t piece = 0;
  std::size_t position = 0;  // within the piece
};

bool ends_with(std::string_view s, std::string_view w) {
  return s.size() >= w.size() && s.substr(s.size() - w.size()) == w;
}

template <std::size_t N>
std::optional<std::uint16_t> lookup(const std::array<Entry, N>& table, std::string_view l) {
  for (const auto& [word, weight] : table) {
    if (word == l) return weight;
  }
  return std::nullopt;
}

bool has_mixed_case(std::string_view s) {
  bool lower = false, upper = false;
  for (char32_t c : fonts::text::decode_utf8(s)) {
    lower = lower || fonts::text::is_lowercase(c);
    upper = upper || fonts::text::is_uppercase(c);
  }
  return lower && upper;
}

bool is_capitals_and_digits(std::string_view s) {
  for (char32_t c : fonts::text::decode_utf8(s)) {
    if (!(c >= '0' && c <= '9') && !fonts::text::is_uppercase(c)) return false;
  }
  return true;
}

bool is_style_word(std::string_view l) {
  return std::find(kStyleWords.begin(), kStyleWords.end(), l) != kStyleWords.end();
}

// 'W3' / 'w+6': a weight digit 1..9 after W; the number must fit in 16 bits.
std::optional<std::uint16_t> w_form(std::string_view t) {
  if (t.size() < 2 || (t[0] != 'W' && t[0] != 'w')) return std::nullopt;
  std::string_view digits = t.substr(1);
  if (digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so a long run of digits cannot wrap round to a value within 1..9.
    // "W3" gives 300, and "W10" is refused by the range test below.
    if (value > 0xFFFF) return std::nullopt;
  }
  if (value < 1 || value > 9) return std::nullopt;
  return static_cast<std::uint16_t>(value * 100);
}

std::vector<Token> tokens_of(std::string_view name) {
  std::vector<Token> out;
  std::size_t piece = 0, start = 0;
  auto flush = [&](std::size_t end) {
    // An empty part takes no piece number, so in "Foo--Bold" the token "Bold" is in piece 1, just
    // as with a single hyphen.
    if (end <= start) return;
    std::size_t pos = 0;
    for (std::string_view t : split_camel_case(name.substr(start, end - start))) {
      out.push_back(Token{t, ascii_lower(t), piece, pos++});
    }
    ++piece;
  };
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c == '-' || c == '_' || c == ',' || c == ' ' || c == '.') {
      flush(i);
      start = i + 1;
    }
  }
  flush(name.size());
  return out;
}

// Finds weight words within a token that is not mixed case. In the first piece, which normally
// holds the family name, the word must end the token: "arialboldmt" loses "mt", ends in "bold" and
// gives 700. In later pieces it may stand anywhere.
std::optional<std::uint16_t> table_lookup(const Token& t) {
  if (has_mixed_case(t.text)) return std::nullopt;
  std::string_view l = t.lower;
  if (t.piece == 0) {
    for (std::string_view s : kStripSuffixes) {
      if (ends_with(l, s)) {
        l.remove_suffix(s.size());
        break;
      }
    }
    for (const auto& [word, weight] : kCompoundWords) {
      if (ends_with(l, word)) return weight;
    }
    for (const auto& [word, weight] : kTableWords) {
      if (ends_with(l, word)) return weight;
    }
    return std::nullopt;
  }
  // Compounds go first because they contain shorter weight words: "semibold" would otherwise be
  // found as "bold" and give 700 in place of 600.
  for (const auto& [word, weight] : kCompoundWords) {
    if (l.find(word) != std::string_view::npos) return weight;
  }
  std::optional<std::uint16_t> best;
  std::size_t best_start = 0;
  for (const auto& [word, weight] : kTableWords) {
    std::size_t at = l.rfind(word);
    if (at == std::string_view::npos) continue;
    // The word that starts furthest right wins, whatever its place in the table: "lightblack"
    // gives 900, as "black" starts at 5 and "light" at 0.
    if (!best || at >= best_start) best = weight, best_start = at;
  }
  return best;
}

}  // namespace

// None means that the name tells no weight, which differs from a regular weight of 400. All up to
// the first "+" is dropped as a subset tag.
std::optional<std::uint16_t> font_weight_from_name(std::string_view name) {
  if (auto plus = name.find('+'); plus != std::string_view::npos) name = name.substr(plus + 1);
  const std::vector<Token> tokens = tokens_of(name);
  std::optional<std::uint16_t> result;
  std::size_t k = 0;
  while (k < tokens.size()) {
    const Token& t = tokens[k];
    const std::string_view l = t.lower;
    const std::string_view n = k + 1 < tokens.size() ? std::string_view(tokens[k + 1].lower) : "";
    const bool first = k == 0;
    const bool extra = l == "x" || l == "ult" || l == "extra" || l == "ultra";
    const bool semi = l == "sm" || l == "dm" || l == "semi" || l == "demi";

    std::optional<std::uint16_t> match;
    std::size_t consumed = 1;
    // Pairs are tried before single words and use up both tokens. Read one by one, "Ultra" and
    // "Light" would give 900 and then 300, and the later would win over the right 200.
    if (extra && (n == "lt" || n == "light")) {
      match = 200, consumed = 2;
    } else if (extra && (n == "blk" || n == "black")) {
      match = 900, consumed = 2;
    } else if (extra && (n == "bd" || n == "bold")) {
      match = 800, consumed = 2;
    } else if (semi && (n == "bd" || n == "bold")) {
      match = 600, consumed = 2;
    } else if (auto w = lookup(kWeightWords, l)) {
      match = w;
    } else if (!first) {
      if (auto wf = w_form(t.text)) {
        match = wf;
      } else if (has_mixed_case(t.text)) {
        match = lookup(kWeightAbbreviations, l);
      }
    }

    if (match) {
      // A weight word in the first piece may belong to the family name. As the very first token it
      // is ignored; later it counts only if style words or capitals and digits follow to the end
      // of the piece. "FooBoldItalic" gives 700, "FooBoldSans" nothing. A match cancelled here is
      // not handed to table_lookup.
      if (t.piece == 0) {
        if (first) {
          match.reset();
        } else {
          // A pair can reach across a separator, as in "FooSemi-Bold", so the tokens checked are
          // those left in the piece where the pair ends.
          const Token& last = tokens[k + consumed - 1];
          for (std::size_t j = k + consumed; j < tokens.size() && tokens[j].piece == last.piece; ++j) {
            if (!is_capitals_and_digits(tokens[j].text) && !is_style_word(tokens[j].lower)) {
              match.reset();
              break;
            }
          }
        }
      }
    } else {
      match = table_lookup(t);
    }
    if (match) result = match;
    k += consumed;
  }
  return result;
}

// A weight of 600 or more is enough; otherwise plain searches in the lowercased name decide. They
// reach further than the weight does: "Foo-Medium" has weight 500 and still counts as bold.
bool is_bold_font_name(std::string_view name) {
  if (auto w = font_weight_from_name(name); w && *w >= 600) return true;
  const std::string l = fonts::text::to_lower(name);
  auto has = [&](std::string_view w) { return l.find(w) != std::string::npos; };
  for (std::string_view w : {"bold", "-bd", "_bd", "black", "heavy"}) {
    if (has(w)) return true;
  }
  if (has("medium") && !has("mediumitalic")) return true;
  // "-medi" also matches the start of "-medium", so this line needs its own exclusion to keep
  // "Foo-MediumItalic" from counting as bold.
  if (has("-medi") && !has("mediumital")) return true;
  return false;
}

bool is_tex_bold_extended_name(std::string_view name) {
  // A subset tag is capitals and "+": "bx" and a digit never stand in it.
  const std::string l = fonts::text::to_lower(name);
  // The search goes on after a "bx" without a digit: "cmbx10" matches at once, "bxbx12" at its
  // second "bx".
  for (std::size_t at = l.find("bx"); at != std::string::npos; at = l.find("bx", at + 1))
    if (at + 2 < l.size() && l[at + 2] >= '0' && l[at + 2] <= '9') return true;
  return false;
}

}  // namespace folioscan::fonts::text_utils
