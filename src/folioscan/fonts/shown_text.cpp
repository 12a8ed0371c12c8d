// Shown-string decoding through character maps, code tables and fallbacks.
#include "folioscan/fonts/shown_text.h"

#include <algorithm>
#include <limits>

#include "base/text/utf8.h"
#include "folioscan/fonts/cid_cmaps.h"
#include "folioscan/fonts/font_log.h"
#include "folioscan/fonts/font_metrics.h"
#include "folioscan/fonts/font_object_routines.h"
#include "folioscan/fonts/font_scan.h"
#include "folioscan/fonts/font_style.h"
#include "folioscan/fonts/glyph_names.h"
#include "folioscan/fonts/text_classes.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::fonts {
namespace {

using fonts::tounicode::CMap;
using fonts::tounicode::LookupKind;

// Bytes seen for one font program before its map choice is fixed.
constexpr std::uint64_t kChoiceDecisionBytes = 239;

const std::string kFffd = fonts::text::utf8_of(fonts::text::kReplacement);

// Adds in 64 bits and clamps to the 32-bit maximum, so a long run of statistics sticks at the top
// instead of wrapping to a small number.
std::uint32_t sat_add(std::uint32_t a, std::uint64_t b) {
  std::uint64_t s = a + b;
  return s > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                        : static_cast<std::uint32_t>(s);
}

template <typename M, typename K>
const typename M::mapped_type* find_in(const M& m, const K& k) {
  auto it = m.find(k);
  return it == m.end() ? nullptr : &it->second;
}

bool has_fffd(std::string_view t) { return t.find(kFffd) != std::string_view::npos; }

// The UTF-8 of the character `char_of` gives each byte. While the characters
// are ASCII they are written in place, one byte each.
template <typename CharOf>
std::string chars_of_bytes(std::string_view bytes, CharOf char_of) {
  std::string out(bytes.size(), '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char32_t c = char_of(static_cast<unsigned char>(bytes[i]));
    if (c < 0x80) {
      out[i] = static_cast<char>(c);
      continue;
    }
    // The first character beyond ASCII needs several bytes, so the output is cut to what is
    // written and the rest appended. `char_of` is asked about this byte a second time and must
    // give the same answer.
    out.resize(i);
    for (std::size_t k = i; k < bytes.size(); ++k)
      fonts::text::append_utf8(out, char_of(static_cast<unsigned char>(bytes[k])));
    break;
  }
  return out;
}

// Soft hyphen, zero-width characters, direction controls, invisible operators and the byte order
// mark: characters that show nothing by themselves.
bool is_invisible(char32_t c) {
  return c == 0xAD || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

// True when the code's glyph is blank yet its text holds a character that would show; the callers
// then write a single space. A text made only of invisible characters is left as it is.
bool is_blank_glyph_with_visible_text(const SimpleFontCodeTable* t, std::uint8_t b, std::string_view txt) {
  if (!t || !t->blank_codes.count(b) || txt.empty()) return false;
  for (char32_t c : fonts::text::decode_utf8(txt)) {
    if (!is_invisible(c)) return true;
  }
  return false;
}

// What the decoding paths need to know about one string. The views and the table pointer borrow
// from the caller, `table` is null for a font without a code table, and `key` is 0 when the font
// has no object number.
struct Context {
  std::string_view resource_name;
  std::string_view stats_name;
  std::string_view bytes;
  bool plain_text;
  bool two_byte;
  bool not_type0;
  const SimpleFontCodeTable* table;
  std::uint32_t key;
  FontDecodeState& state;
};

// A decoded string together with the map that made it, so that `finish` can decode again with the
// same map; the map must outlive this.
struct CharMapDecode {
  std::string text;
  const CMap* map = nullptr;
  fonts::tounicode::CMapDecodeCounts counts;
  DecodeStats stats() const { return {counts.codes, counts.fallback_resolved, counts.failed}; }
};

CharMapDecode decode_bytes(const CMap& m, std::string_view bytes) {
  CharMapDecode d;
  d.map = &m;
  d.text = fonts::tounicode::decode_with_cmap(m, bytes, &d.counts);
  return d;
}

// Decodes a second time with right-to-left marking only if the number of mapped codes differs from
// the number of characters, as when one code gives two letters, and the text has right-to-left
// characters. Otherwise the first decode stands.
std::string finish(const CharMapDecode& d, std::string_view bytes) {
  if (d.counts.mapped != fonts::text::char_count(d.text) && fonts::text_utils::contains_rtl_char(d.text)) {
    return fonts::tounicode::decode_with_cmap(*d.map, bytes, nullptr, /*mark_rtl=*/true);
  }
  return d.text;
}

// Settles each byte on its own: usable text of the primary map comes first, then the code table
// and the tertiary map, then the encodings. No result tells `decode_shown_text` to go on to its
// next source.
std::optional<std::string> one_byte_path(const fonts::tounicode::FontCharMaps& maps, const Context& c) {
  std::string out;
  const auto* t = c.table;
  std::uint32_t unmapped = 0;
  // Codes the map gives no text for (a kashida's): a string of only those
  // shows no text, and the encoding is not asked for one.
  bool all_textless = !c.bytes.empty();
  for (unsigned char b : c.bytes) {
    auto l = maps.primary->lookup(b);
    all_textless = all_textless && l.mapped() && l.text.empty();
    std::optional<std::string> code_text;
    if (l.mapped() && !has_fffd(l.text)) {
      const std::string* ov = t ? find_in(t->override_texts, b) : nullptr;
      const std::string* ct = t ? find_in(t->code_texts, b) : nullptr;
      // An override replaces only map text that counts as trivial for this code; an empty override
      // leaves the code without text.
      if (ov && is_trivial_code_text(b, l.text)) {
        if (!ov->empty()) code_text = *ov;
      } else if (ct && fonts::text::single_char(l.text) == b) {
        // The map merely repeats the byte as a character here, so the code table's text takes its
        // place.
        code_text = *ct;
      } else {
        code_text = l.text;
      }
    } else {
      bool control = l.kind == LookupKind::ControlOnly;
      // What the code table says: nothing, a glyph name that has no text, or a text.
      enum { None, Named, Value } r = None;
      std::string rv;
      if (t) {
        if (auto* ch = find_in(t->code_chars, b)) {
          r = Value, rv = fonts::text::utf8_of(*ch);
        } else if (auto* tx = find_in(t->code_texts, b)) {
          r = Value, rv = *tx;
        } else if (t->named_codes.count(b)) {
          r = Named;
        }
      }
      std::optional<fonts::tounicode::CodeLookup> tl;
      if (maps.tertiary) tl = maps.tertiary->lookup(b);
      // For a control-only code the table's answer goes before the tertiary map, and a name
      // without text becomes a replacement character. For other codes the tertiary map goes first,
      // and a name without text then yields nothing.
      if (control && r != None) {
        code_text = r == Named ? kFffd : rv;
      } else if (tl && tl->mapped() && !has_fffd(tl->text)) {
        code_text = tl->text;
      } else if (r == Named) {
      } else if (r == Value) {
        code_text = rv;
      } else if (b < 0x20) {
        // A byte below 0x20 is dropped silently unless the map held a control-only entry for it,
        // which shows that a glyph was meant.
        if (control) code_text = kFffd;
      } else if (!t) {
        code_text = control ? kFffd : fonts::text::utf8_of(byte_to_char_cp1252(b, c.plain_text));
      } else if (t->base_encoding && base_encoding_char(*t->base_encoding, b)) {
        code_text = fonts::text::utf8_of(*base_encoding_char(*t->base_encoding, b));
      } else if (!control) {
        code_text = fonts::text::utf8_of(byte_to_char_cp1252(b, c.plain_text));
      } else if (t->name_encoding && base_encoding_char(*t->name_encoding, b)) {
        // `name_encoding` is asked only for control-only codes; a code the map does not know has
        // already taken its Windows-1252 character above.
        code_text = fonts::text::utf8_of(*base_encoding_char(*t->name_encoding, b));
      } else {
        code_text = kFffd;
      }
    }
    if (code_text) {
      if (is_blank_glyph_with_visible_text(t, b, *code_text)) {
        out += ' ';
      } else {
        push_glyph_text_marking_rtl(out, *code_text);
      }
    }
    // Counts what the maps achieve, not the final text: a byte rescued by the code table or an
    // encoding still counts as unmapped.
    bool ok = l.usable() || (maps.tertiary && maps.tertiary->lookup(b).usable());
    unmapped += !ok;
  }
  if (c.two_byte && !c.bytes.empty()) {
    c.state.record_stats(c.stats_name, {static_cast<std::uint32_t>(c.bytes.size()), 0, unmapped});
  }
  // An empty string is a final answer and ends the search in the caller, while no result lets it
  // continue; only a string of textless codes may give the former.
  if (out.empty() && !all_textless) return std::nullopt;
  return out;
}

// For strings under 6 bytes the 10 points per short word are taken back, as a chance hit weighs
// too much there: "of" from 4 bytes scores 2 + 10 = 12 but counts as 2.
std::int32_t choice_value(const std::string& t, std::size_t nbytes) {
  auto counts = decoded_text_counts(t);
  return decoded_text_score(t) - (nbytes < 6 ? 10 * counts.short_words : 0);
}

// An odd number of bytes is first read with one code per byte. If that gives no text, or the
// length is even, the whole string is decoded with each map and the texts are compared by score.
// The choice between primary and secondary is remembered per font key in the decode state, so it
// settles as more text is seen.
std::optional<std::string> two_byte_path(const fonts::tounicode::FontCharMaps& maps, const Context& c) {
  std::optional<DecodeStats> odd_stats;
  if (c.bytes.size() % 2 == 1) {
    // The secondary map takes part in the byte-wise read only once the choice has settled on it.
    const CMap* alt = (maps.secondary && c.state.choice_state(c.key) == 1) ? maps.secondary.get() : nullptr;
    std::string out;
    std::uint32_t unmapped = 0;
    for (unsigned char b : c.bytes) {
      std::optional<std::string> t;
      for (const CMap* m : {maps.primary.get(), alt, maps.tertiary.get()}) {
        if (!m) continue;
        auto l = m->lookup(b);
        if (l.usable()) {
          t = std::move(l.text);
          break;
        }
      }
      if (!t) {
        ++unmapped;
        // A byte that no map can use still leaves a replacement character if the primary map has a
        // control-only entry for it; otherwise it leaves nothing.
        if (maps.primary->lookup(b).kind == LookupKind::ControlOnly) t = kFffd;
      }
      if (t) push_glyph_text_marking_rtl(out, *t);
    }
    DecodeStats st{static_cast<std::uint32_t>(c.bytes.size()), 0, unmapped};
    if (!out.empty()) {
      if (c.two_byte) c.state.record_stats(c.stats_name, st);
      return out;
    }
    // Kept so that, if the two-byte read fails as well, the statistics describe the byte-wise
    // attempt.
    odd_stats = st;
  }
  // A failed read is recorded only for fonts known to be two-byte, whereas `finished` records
  // every success. A Type0 font without usable metrics comes through here with `two_byte` false.
  auto absent = [&](const CharMapDecode& d0) -> std::optional<std::string> {
    if (c.two_byte) c.state.record_stats(c.stats_name, odd_stats ? *odd_stats : d0.stats());
    return std::nullopt;
  };
  auto finished = [&](const CharMapDecode& d) {
    c.state.record_stats(c.stats_name, d.stats());
    return finish(d, c.bytes);
  };
  std::size_t half = c.bytes.size() / 2;
  CharMapDecode d0 = decode_bytes(*maps.primary, c.bytes);
  if (!maps.secondary) {
    if (d0.text.empty()) return absent(d0);
    if (!maps.tertiary) return finished(d0);
    CharMapDecode d2 = decode_bytes(*maps.tertiary, c.bytes);
    // The tertiary map wins when the primary gave characters for less than half of the codes, or
    // when it scores more than 3 points higher. With 20 bytes there are 10 codes: 4 characters are
    // too few, 5 are enough.
    bool take2 = (!d2.text.empty() && fonts::text::char_count(d0.text) * 2 < half) ||
                 decoded_text_score(d2.text) > decoded_text_score(d0.text) + 3;
    return finished(take2 ? d2 : d0);
  }
  CharMapDecode d1 = decode_bytes(*maps.secondary, c.bytes);
  std::optional<CharMapDecode> d2;
  if (maps.tertiary) d2 = decode_bytes(*maps.tertiary, c.bytes);
  std::uint8_t s = c.state.choice_state(c.key);
  // A settled choice returns at once and the tertiary text is not considered. If the settled map
  // gives no text for this string, the steps below still look for another one.
  if (s == 0 && !d0.text.empty()) return finished(d0);
  if (s == 1 && !d1.text.empty()) return finished(d1);
  CharMapChoice& ch = c.state.choice_entry(c.key);
  ch.bytes_seen = std::min<std::uint64_t>(ch.bytes_seen + c.bytes.size(), std::numeric_limits<std::uint64_t>::max());
  ch.primary_texts += d0.text;
  ch.secondary_texts += d1.text;
  // The choice is made on all text gathered so far, not on this string, and the secondary map must
  // lead by more than 5 points: against 40 for the primary, 45 loses and 46 wins. Once the state
  // is 0 or 1 this branch no longer changes it.
  if (ch.state == 2 && ch.bytes_seen > kChoiceDecisionBytes) {
    auto p = decoded_text_score(ch.primary_texts), sc = decoded_text_score(ch.secondary_texts);
    ch.state = sc > p + 5 ? 1 : 0;
  }
  const CharMapDecode* chosen;
  if (ch.state == 1) {
    chosen = &d1;
  } else if (ch.state == 0) {
    chosen = &d0;
  } else if (d0.text.empty()) {
    chosen = &d1;
  } else if (d1.text.empty()) {
    chosen = &d0;
  } else {
    // While undecided, each string is judged alone, and the primary map keeps it unless the
    // secondary leads by more than 3 points.
    chosen = choice_value(d1.text, c.bytes.size()) > choice_value(d0.text, c.bytes.size()) + 3 ? &d1 : &d0;
  }
  // The same test as without a secondary map, now against the chosen text; an empty chosen text
  // yields to any tertiary text.
  if (d2) {
    bool take2 = (!d2->text.empty() && (chosen->text.empty() || fonts::text::char_count(chosen->text) * 2 < half)) ||
                 decoded_text_score(d2->text) > decoded_text_score(chosen->text) + 3;
    if (take2) chosen = &*d2;
  }
  if (chosen->text.empty()) return absent(d0);
  return finished(*chosen);
}

// A font listed as not Type0 is read byte by byte even if its map has longer codes. A font whose
// type is not listed goes by the code length of the map.
std::optional<std::string> decode_with_char_maps(const fonts::tounicode::FontCharMaps& maps, const Context& c) {
  if (!maps.primary) return std::nullopt;
  if (maps.primary->code_length == 1 || c.not_type0) return one_byte_path(maps, c);
  return two_byte_path(maps, c);
}

// Works on decoded characters rather than raw bytes, so it must run after decoding: U+00BC becomes
// an equals sign, U+00FE a plus.
std::string remap_tex_math_symbols(std::string_view t) {
  std::string out;
  for (char32_t c : fonts::text::decode_utf8(t)) {
    switch (c) {
      case 0xBC: c = '='; break;
      case 0xBD: c = '-'; break;
      case 0xDE: c = ')'; break;
      case 0xF0: c = '('; break;
      case 0xFE: c = '+'; break;
      default: break;
    }
    fonts::text::append_utf8(out, c);
  }
  return out;
}

// Cuts a subset tag: ABCDEF+CMR10 gives CMR10. A name without a plus sign is returned whole.
std::string after_plus(const std::string& s) {
  auto p = s.find('+');
  return p == std::string::npos ? s : s.substr(p + 1);
}

}  // namespace

// Answers 2, undecided, for an unknown key without creating an entry; `choice_entry` does create
// one.
std::uint8_t FontDecodeState::choice_state(std::uint32_t key) const {
  auto it = choices.find(key);
  return it == choices.end() ? 2 : it->second.state;
}

CharMapChoice& FontDecodeState::choice_entry(std::uint32_t key) { return choices[key]; }

// Merges a string into the last entry when the font is the same, so the list holds runs in order
// of showing: strings in fonts A, A, B, A give three entries. Empty reads, and all reads while
// suppression is on, leave no trace.
void FontDecodeState::record_stats(std::string_view name, const DecodeStats& s) {
  if (s.codes == 0 || suppression_depth != 0) return;
  if (!stats.empty() && stats.back().font_name == name) {
    auto& b = stats.back().stats;
    b.codes = sat_add(b.codes, s.codes);
    b.fallback_resolved = sat_add(b.fallback_resolved, s.fallback_resolved);
    b.unmapped = sat_add(b.unmapped, s.unmapped);
    return;
  }
  stats.push_back({std::string(name), s});
}

// Measures how much a text looks like real writing. Only ASCII letters build words, and any other
// character ends the current one, so common English words are matched whole and without regard to
// case.
DecodedTextCounts decoded_text_counts(std::string_view t) {
  static const char* const kWords[] = {"the", "and", "of", "to", "in", "a", "is", "that", "for", "with", "on",
                                       "as", "by", "from", "this", "be", "are", "at", "or", "not", "it", "our"};
  DecodedTextCounts r;
  std::string word;
  int spaces = 0, digits = 0, bad = 0;
  auto end_word = [&] {
    if (word.empty()) return;
    for (const char* w : kWords) {
      if (word == w) {
        (word.size() < 3 ? r.short_words : r.long_words)++;
        break;
      }
    }
    word.clear();
  };
  for (char32_t c : fonts::text::decode_utf8(t)) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      // Setting bit 0x20 turns an ASCII capital into its small letter, as the word list needs.
      word.push_back(static_cast<char>(c | 0x20));
      ++r.letters;
      continue;
    }
    end_word();
    if (c == ' ') {
      ++spaces;
    } else if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == 0xFFFD || c <= 0x1F || (c >= 0x7F && c <= 0x9F)) {
      // Replacement and control characters weigh 3 and cost 6 points once doubled below; other
      // unlisted characters, such as a comma, cost 2.
      bad += 3;
    } else if ((c >= 0xF900 && c <= 0xFAFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
               (c >= 0x3040 && c <= 0x30FF)) {
      ++r.letters;
    } else {
      bad += 1;
    }
  }
  // A word at the very end has no following character to close it.
  end_word();
  // "to be" has 4 letters and 1 space, which gives a quality of 6; its two short words bring the
  // score to 26.
  r.quality = r.letters + 2 * spaces + digits - 2 * bad;
  return r;
}

// A text with 16 or more letters and no known word loses 15 points: 16 such letters score 1, while
// 15 score 15. This keeps long runs of wrong letters from beating a shorter text with real words.
// The empty text scores 0.
std::int32_t decoded_text_score(std::string_view t) {
  if (t.empty()) return 0;
  auto c = decoded_text_counts(t);
  std::int32_t words = c.short_words + c.long_words;
  return c.quality + 10 * words - ((words == 0 && c.letters >= 16) ? 15 : 0);
}

// False for two-byte fonts and for names that point to TeX or symbol fonts, true for a one-byte
// font without a name. The tag is cut first, so ABCDEF+CMR10 is recognised by its start; the words
// further down match anywhere in the name.
bool is_plain_text_font(bool two_byte, const std::optional<std::string>& base_font) {
  if (two_byte) return false;
  if (!base_font) return true;
  std::string l = fonts::text::to_lower(after_plus(*base_font));
  static const char* const kTex[] = {"cmr", "cmb", "cmmi", "cmsy", "cmex", "cmtt", "cmss", "cmti",
                                     "ecrm", "ecbx", "ecti", "tcrm", "tctt", "msam", "msbm", "ttdc"};
  for (const char* p : kTex) {
    if (l.rfind(p, 0) == 0) return false;
  }
  for (const char* w : {"math", "symbol", "dingbat", "emoji"}) {
    if (l.find(w) != std::string::npos) return false;
  }
  return true;
}

// Folds U+F020 to U+F0FF down to the low byte, so U+F041 becomes "A". The bullets and the check
// mark are tested first, since the general range would swallow them. `changed` is only ever set,
// so the caller must start it at false.
std::string remap_symbol_private_use(std::string_view t, bool* changed) {
  std::string out;
  for (char32_t c : fonts::text::decode_utf8(t)) {
    char32_t n = c;
    if (c == 0xF0A1 || c == 0xF0A7 || c == 0xF0B7) {
      n = 0x2022;
    } else if (c == 0xF0FC) {
      n = 0x2713;
    } else if (c >= 0xF020 && c <= 0xF0FF) {
      n = c - 0xF000;
    }
    if (n != c && changed) *changed = true;
    fonts::text::append_utf8(out, n);
  }
  return out;
}

// Lifts each byte into the private use range, which `decode_shown_text` folds back at its end:
// 0xB7 becomes U+F0B7 and then a bullet. Bytes below 0x20 are dropped, and if nothing remains
// there is no result.
std::optional<std::string> symbol_font_private_use_text(std::string_view bytes,
                                                        const std::optional<std::string>& base_font) {
  if (!base_font) return std::nullopt;
  std::string l = fonts::text::to_lower(*base_font);
  if (l.find("symbol") == std::string::npos && l.find("wingdings") == std::string::npos &&
      l.find("zapfdingbats") == std::string::npos) {
    return std::nullopt;
  }
  std::string out;
  for (unsigned char b : bytes) {
    if (b >= 0x20) fonts::text::append_utf8(out, 0xF000 + b);
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Asks one source after another until one gives a result: the font's page map, the document map,
// the code table, a guess at UTF-16 or UTF-8, the reader encoding, and last a byte-wise fallback.
// Each step runs only while `result` is unset, so their order is their priority. An empty text is
// a result too; no value means the string could not be decoded. The repairs at the end apply to
// whichever source answered.
std::optional<DecodedText> decode_shown_text(std::string_view bytes, std::string_view resource_name,
                                             const fonts::tounicode::DocumentCharMaps& maps, const FontTables& tables,
                                             FontDecodeState& state) {
  std::string key(resource_name);
  bool two_byte = false;
  if (auto* v = find_in(tables.two_byte, key)) two_byte = *v;
  // Stays false for a font missing from the table, so only a font known not to be Type0 is forced
  // onto the one-byte path.
  bool not_type0 = false;
  if (auto* v = find_in(tables.is_type0, key)) not_type0 = !*v;
  std::optional<std::string> base_font;
  if (auto* v = find_in(tables.base_fonts, key)) base_font = *v;
  bool plain = false;
  if (two_byte || !base_font) {
    plain = is_plain_text_font(two_byte, base_font);
  } else if (auto known = state.plain_fonts.find(*base_font); known != state.plain_fonts.end()) {
    plain = known->second;
  } else {
    plain = is_plain_text_font(false, base_font);
    state.plain_fonts.emplace(*base_font, plain);
  }
  // Points into `base_font` or `key`, which live as long as the context; `record_stats` makes its
  // own copy of the name.
  const std::string_view stats_name =
      (base_font && !base_font->empty()) ? std::string_view(*base_font) : std::string_view(key);
  const SimpleFontCodeTable* table = find_in(tables.code_tables, key);
  const std::uint32_t* objnum = find_in(tables.object_numbers, key);
  Context ctx{resource_name, stats_name, bytes, plain, two_byte, not_type0, table, objnum ? *objnum : 0, state};

  std::optional<std::string> result;
  bool tried = false;
  if (auto* pm = find_in(tables.page_char_maps, key)) {
    result = decode_with_char_maps(*pm, ctx);
    if (!result) tried = true;
  }
  if (!result && objnum) {
    if (auto* dm = find_in(maps, *objnum)) {
      result = decode_with_char_maps(*dm, ctx);
      if (!result) tried = true;
    }
  }
  auto& log = fonts::log::extractor_fonts();
  // For a two-byte font that no map could read, bytes of 0x80 and above must not reach the
  // one-byte guesses below. One replacement character stands for each pair, at least one: 5 bytes
  // give 2.
  if (!result && two_byte &&
      std::any_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; })) {
    std::string r;
    for (std::size_t i = 0; i < std::max<std::size_t>(1, bytes.size() / 2); ++i) r += kFffd;
    result = r;
  }
  if (!result && table) {
    // The table is used only if it has a base encoding or knows at least one byte of this string;
    // otherwise later sources get their turn.
    bool relevant = table->base_encoding.has_value();
    const bool any_codes = !table->code_chars.empty() || !table->code_texts.empty() || !table->blank_codes.empty() ||
                           !table->named_codes.empty();
    for (std::size_t i = 0; i < bytes.size() && any_codes && !relevant; ++i) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      relevant = table->code_chars.count(b) || table->code_texts.count(b) || table->blank_codes.count(b) ||
                 table->named_codes.count(b);
    }
    if (relevant) {
      std::string out;
      for (unsigned char b : bytes) {
        std::optional<std::string> t;
        // The table's character goes before its text. Named codes without either and bytes below
        // 0x20 give nothing, and the rest go through the base encoding, then Windows-1252.
        if (auto* ch = find_in(table->code_chars, b)) {
          t = fonts::text::utf8_of(*ch);
        } else if (auto* tx = find_in(table->code_texts, b)) {
          t = *tx;
        } else if (table->named_codes.count(b) || b < 0x20) {
        } else if (table->base_encoding && base_encoding_char(*table->base_encoding, b)) {
          t = fonts::text::utf8_of(*base_encoding_char(*table->base_encoding, b));
        } else {
          t = fonts::text::utf8_of(byte_to_char_cp1252(b, plain));
        }
        if (!t) continue;
        if (is_blank_glyph_with_visible_text(table, b, *t)) {
          out += ' ';
        } else {
          push_glyph_text_marking_rtl(out, *t);
        }
      }
      if (!out.empty()) {
        result = out;
      } else {
        // With no output, the empty text is final only if every byte is a control byte or a named
        // code; any other byte keeps the search going.
        bool more = std::any_of(bytes.begin(), bytes.end(), [&](char ch) {
          auto b = static_cast<unsigned char>(ch);
          return b >= 0x20 && !table->named_codes.count(b);
        });
        if (!more) result = std::string();
      }
    }
  }
  if (!result) {
    std::size_t zeros = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\0'));
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
        static_cast<unsigned char>(bytes[1]) == 0xFF) {
      // The byte order mark is cut off and so is an odd last byte: of 5 remaining bytes 4 are
      // decoded.
      std::string_view rest = bytes.substr(2);
      std::string t = fonts::text::utf16be_to_utf8(rest.substr(0, rest.size() & ~std::size_t{1}));
      if (has_fffd(t)) {
        fonts::log::debug(log, "utf16 loss produced replacement for font={} bytes_len={}", resource_name,
                         bytes.size());
      }
      result = t;
    } else if (bytes.size() >= 4 && bytes.size() % 2 == 0 && zeros * 4 > bytes.size()) {
      // Without a mark, more than a quarter zero bytes suggests UTF-16. The bytes 00 48 00 69 have
      // two zeros, 8 > 4, and read "Hi" with score 2; a score of 0 or less rejects the guess.
      std::string t = fonts::text::utf16be_to_utf8(bytes);
      if (decoded_text_score(t) > 0) result = t;
    }
    // A byte of 0x80 or above is required because plain ASCII is valid UTF-8 as well and would
    // bypass the font's encoding.
    if (!result && std::any_of(bytes.begin(), bytes.end(), [](char b) { return static_cast<unsigned char>(b) >= 0x80; }) &&
        base::text::is_valid_utf8(bytes)) {
      result = std::string(bytes);
    }
  }
  bool absent = false;
  if (!result) {
    // Says whether the last fallback may run. It is cleared when the reader encoding decoded the
    // string, and set again if the result is unusable and nothing else applies.
    bool to_7_2 = true;
    if (auto* enc = find_in(tables.reader_encodings, key)) {
      std::string t;
      bool decoded = true;
      if (enc->collection) {
        t = fonts::tounicode::decode_with_cmap(*enc->collection, bytes);
        // A collection map that gives no text for a non-empty string counts as a failure, which
        // leaves the last fallback open.
        decoded = !t.empty() || bytes.empty();
      } else {
        // Without a collection map `simple` holds 256 entries, as `reader_encoding` fills it, so
        // each byte is a valid index.
        t = chars_of_bytes(bytes, [&](unsigned char b) { return enc->simple[b]; });
      }
      t = fix_c1_controls_cp1252(std::move(t), plain);
      to_7_2 = !decoded;
      if (!decoded) {
      } else if (!has_fffd(t)) {
        result = t;
      } else {
        fonts::log::debug(log, "decode_text produced replacement for font={} bytes_len={}", resource_name,
                         bytes.size());
        // The encoding has holes for this string, but its bytes are all printable ASCII and are
        // taken literally.
        if (std::all_of(bytes.begin(), bytes.end(), [](char b) { return b >= 0x20 && b <= 0x7E; })) {
          std::string l;
          for (unsigned char b : bytes) fonts::text::append_utf8(l, b);
          result = l;
        } else if (auto s = symbol_font_private_use_text(bytes, base_font)) {
          result = s;
        } else if (tried || objnum) {
          // A font with an object number or a map that failed reports no text here instead of a
          // guessed one.
          absent = true;
        } else {
          to_7_2 = true;
        }
      }
    }
    if (!result && !absent && to_7_2) {
      if (auto s = symbol_font_private_use_text(bytes, base_font)) {
        result = s;
      } else {
        result = chars_of_bytes(bytes, [&](unsigned char b) { return byte_to_char_cp1252(b, plain); });
      }
    }
  }
  if (!result) return std::nullopt;
  DecodedText out;
  out.text = std::move(*result);
  // The UTF-8 forms of U+F000 to U+F0FF start with EF 80 to EF 83, so this search spares other
  // texts the character-wise pass.
  if (out.text.find("\xEF\x80") != std::string::npos || out.text.find("\xEF\x83") != std::string::npos ||
      out.text.find("\xEF\x81") != std::string::npos || out.text.find("\xEF\x82") != std::string::npos) {
    out.text = remap_symbol_private_use(out.text, &out.private_use_remapped);
  }
  if (base_font) {
    std::string fam = after_plus(*base_font);
    // The length test comes first, so that most names are not lowered for the comparison.
    if (fam.size() == 17 && fonts::text::to_lower(fam) == "texcmmathssymbols") out.text = remap_tex_math_symbols(out.text);
  }
  out.text = fix_c1_controls_cp1252(std::move(out.text), plain);
  return out;
}

// Gives fonts without a ToUnicode entry a number to find their character maps by, and fonts that
// share one program get the same one. For a Type0 font only the identity encodings qualify, and
// the descriptor is that of the first descendant.
std::optional<std::uint32_t> embedded_program_id(const pdf::Object& font) {
  auto sub = fonts::tounicode::font_subtype(font);
  auto num_of = [](const pdf::Object& fd) -> std::optional<std::uint32_t> {
    auto id = font_file3_reference(fd.reference_entry("FontFile2"), fd);
    if (!id) return std::nullopt;
    return id->number;
  };
  if (sub && *sub == "Type0") {
    auto en = object_as_name(font.get("Encoding"));
    if (!en || (*en != "Identity-H" && *en != "Identity-V")) return std::nullopt;
    auto df = font.get("DescendantFonts");
    if (!df) return std::nullopt;
    pdf::Object arr = df->resolved();
    if (!arr.is_array() || arr.size() == 0) return std::nullopt;
    pdf::Object first = arr.at(0);
    pdf::Object d = first.resolved();
    if (!d.is_dictionary()) return std::nullopt;
    auto fd = d.get("FontDescriptor");
    if (!fd) return std::nullopt;
    pdf::Object fdd = fd->resolved();
    if (!fdd.is_dictionary()) return std::nullopt;
    if (auto n = num_of(fdd)) return n;
    // Without an embedded program the descendant font's own object number serves; a direct
    // descendant has none.
    if (first.is_reference()) return first.reference_id()->number;
    return std::nullopt;
  }
  auto fd = font.get("FontDescriptor");
  if (!fd) return std::nullopt;
  pdf::Object fdd = fd->resolved();
  if (!fdd.is_dictionary()) return std::nullopt;
  return num_of(fdd);
}

// Builds the map of a character collection once per cache and shares it between the fonts of that
// collection. Simple fonts and Type0 fonts without a collection key take the uncached way.
std::optional<ReaderEncoding> reader_encoding(const pdf::Object& font, FontProgramCache& cache) {
  auto sub = fonts::tounicode::font_subtype(font);
  if (!sub || *sub != "Type0") return reader_encoding(font);
  auto key = fonts::tounicode::character_collection_key(font);
  if (!key) return reader_encoding(font);
  // A map that cannot be built leaves a null pointer under its key, so the failure is remembered
  // as well and is not tried again.
  auto [it, fresh] = cache.collection_maps.try_emplace(std::move(*key));
  if (fresh) {
    if (auto m = fonts::tounicode::character_collection_map(font))
      it->second = std::make_shared<const fonts::tounicode::CMap>(std::move(*m));
  }
  if (!it->second) return std::nullopt;
  return ReaderEncoding{{}, it->second};
}

// A Type0 font answers with its collection map or not at all. Any other font gets a table of 256
// characters, built from a base encoding with the Differences laid over it.
std::optional<ReaderEncoding> reader_encoding(const pdf::Object& font) {
  auto sub = fonts::tounicode::font_subtype(font);
  if (!sub) return std::nullopt;
  if (*sub == "Type0") {
    auto m = fonts::tounicode::character_collection_map(font);
    if (!m) return std::nullopt;
    return ReaderEncoding{{}, std::make_shared<const fonts::tounicode::CMap>(std::move(*m))};
  }
  std::optional<BaseEncodingId> base;
  std::optional<EncodingDifferences> diffs;
  if (auto n = encoding_name(font)) {
    base = base_encoding_from_name(*n);
  } else {
    diffs = font_encoding_differences(font);
    if (diffs) base = diffs->base_encoding;
  }
  // Reached when neither the named encoding nor the Differences gave a base; the Standard encoding
  // is the last resort, so `base` is set from here on.
  if (!base) base = builtin_symbolic_encoding(font);
  if (!base) base = BaseEncodingId::Standard;
  ReaderEncoding r;
  auto& enc = r.simple;
  // Codes without a character stay replacement characters, which `decode_shown_text` detects as
  // holes.
  enc.assign(256, fonts::text::kReplacement);
  for (int c = 0; c < 256; ++c) {
    if (auto ch = base_encoding_char(*base, static_cast<std::uint8_t>(c))) enc[static_cast<std::size_t>(c)] = *ch;
  }
  if (diffs) {
    // Must follow the base encoding, since the Differences take precedence over it.
    for (auto& [c, ch] : diffs->code_to_char) enc[c] = ch;
  }
  return r;
}

// Uses a cache that lives for this call only; pass one to the other overload to share programs and
// collection maps between calls.
FontTables build_font_tables(const pdf::FontMap& fonts, const fonts::tounicode::DocumentCharMaps& maps) {
  FontProgramCache cache;
  return build_font_tables(fonts, maps, cache);
}

// Gathers all that `decode_shown_text` looks up, each table keyed by the font's resource name. A
// font without an answer is left out of most tables, and its absence makes the decoder skip that
// source.
FontTables build_font_tables(const pdf::FontMap& fonts, const fonts::tounicode::DocumentCharMaps& maps,
                             FontProgramCache& cache) {
  FontTables t;
  auto codes = simple_font_code_map(fonts, maps, cache);
  t.code_tables = std::move(codes.tables);
  t.undecodable_codes = std::move(codes.undecodable_codes);
  t.is_type0 = collect_type0_flags(fonts);
  for (const auto& [name_bytes, font] : fonts) {
    std::string name = fonts::text::lossy_utf8(name_bytes);
    auto sub = fonts::tounicode::font_subtype(font);
    // Two-byte codes as the metrics say: a Type0 font with a usable descendant.
    t.two_byte[name] = sub && *sub == "Type0" && cached_cid_font_metrics(font, cache) != nullptr;
    if (auto n = base_font_text(font)) t.base_fonts[name] = std::move(*n);
    // A referenced ToUnicode stream gives its object number as the key into the document maps, and
    // a font without the entry goes by its program. A direct stream has no number, so its map is
    // parsed here and kept under the resource name.
    auto tu = font.get("ToUnicode");
    if (tu && tu->is_reference()) {
      t.object_numbers[name] = tu->reference_id()->number;
    } else if (!tu) {
      if (auto id = embedded_program_id(font)) t.object_numbers[name] = *id;
    } else {
      pdf::Object s = tu->resolved();
      if (s.is_stream()) {
        if (auto bytes = fonts::tounicode::stream_bytes(s, fonts::tounicode::kMaxCMapStreamBytes)) {
          if (auto m = fonts::tounicode::char_map_from_tounicode(*bytes, font, 0)) t.page_char_maps[name] = *m;
        }
      }
    }
    if (auto re = reader_encoding(font, cache)) t.reader_encodings[name] = std::move(*re);
  }
  return t;
}

}  // namespace folioscan::fonts
