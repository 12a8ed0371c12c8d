// The binary CMap format: a header byte, then records until the end of the
// data; each data record holds delta-encoded entries (see the readers below).
#include "folioscan/fonts/bcmap.h"

#include <algorithm>
#include <array>

#include "base/text/utf8.h"
#include "folioscan/fonts/builtin_bcmaps.h"
#include "folioscan/fonts/font_log.h"
#include "folioscan/fonts/korea1_table.h"
#include "folioscan/fonts/utf8.h"
#include "folioscan/pdf/object.h"

namespace folioscan::fonts::tounicode {
namespace {

// Decodes binary CMap files into code-to-text or code-to-CID maps. One loop, walk, reads the
// records through a Reader and hands entries to a Sink; UnicodeSink and CidSink each keep the
// kinds they need. The loaders then resolve the usecmap name that walk returns, loading the base
// map by recursion and combining it with their own entries. The recursion shares a UsecmapChain:
// enter pushes a name before its file is read and the loader pops it afterwards. Read errors
// travel as exceptions inside and leave the public functions as an error result or as no map.
constexpr std::size_t kMaxDataBytes = 16;  // d + 1 is at most 16 by the format
const char* const kEof = "unexpected EOF in bcmap";

using Bytes = std::array<std::uint8_t, kMaxDataBytes>;

// Thrown by Reader::byte when the data runs out, so the nested reads need no status checks of
// their own.
struct Eof {};
struct BadString {
  std::string message;
};

// A cursor over borrowed bytes, which must outlive it. All reads go through byte(), so the bounds
// check lives there alone.
class Reader {
 public:
  explicit Reader(std::string_view d) : d_(d) {}
  bool at_end() const { return pos_ >= d_.size(); }
  std::uint8_t byte() {
    if (pos_ >= d_.size()) throw Eof{};
    return static_cast<std::uint8_t>(d_[pos_++]);
  }
  // Base-128, most significant group first; a set high bit means another byte follows. The bytes
  // 81 00 give (1 << 7) | 0 = 128.
  std::uint32_t number() {
    std::uint32_t n = 0;
    std::uint8_t b;
    do {
      b = byte();
      n = (n << 7) | (b & 0x7F);  // bits above 32 are lost
    } while (b & 0x80);
    return n;
  }
  // The lowest bit carries the sign: 0, 1, 2, 3 stand for 0, -1, 1, -2. The cast comes before the
  // minus because negating an unsigned value would wrap.
  std::int64_t signed_number() {
    std::uint32_t u = number();
    return (u & 1) ? -static_cast<std::int64_t>(u >> 1) - 1 : static_cast<std::int64_t>(u >> 1);
  }
  void raw(Bytes& out, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out[i] = byte();
  }
  // Reads a base-128 number of up to `size` bytes into a big-endian array, for values that
  // number() could not hold. The groups arrive most significant first, so they are collected and
  // then repacked from the last byte backwards. With size 2, the bytes 81 00 give groups 1 and 0,
  // and out becomes 00 80. Bytes with no bits left to fill them become zero.
  void hex_number(Bytes& out, std::size_t size) {
    std::uint8_t groups[64];
    std::size_t sp = 0;
    std::uint8_t b;
    do {
      b = byte();
      // Groups beyond the array are still consumed, so the cursor stays at the right place for the
      // next field.
      if (sp < sizeof groups) groups[sp++] = b & 0x7F;
    } while (b & 0x80);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::size_t i = size; i-- > 0;) {
      while (bits < 8 && sp > 0) {
        buffer |= std::uint32_t{groups[--sp]} << bits;
        bits += 7;
      }
      out[i] = static_cast<std::uint8_t>(buffer & 0xFF);
      buffer >>= 8;
      bits -= 8;
    }
  }
  // The array form of signed_number: the lowest bit of the last byte is the sign, the rest is
  // shifted right by one and inverted for a negative. With size 2, 00 03 becomes FF FE, which is
  // -2 modulo 65536. `size` must be at least 1.
  void hex_signed(Bytes& out, std::size_t size) {
    hex_number(out, size);
    std::uint8_t sign = (out[size - 1] & 1) ? 0xFF : 0;
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < size; ++i) {
      // Bit 8 holds the low bit of the byte before, which the shift moves into the top of this
      // one.
      c = ((c & 1) << 8) | out[i];
      out[i] = static_cast<std::uint8_t>((c >> 1) ^ sign);
    }
  }
  // A length, then one number per byte, of which the low 8 bits are kept. The string grows one
  // byte at a time, so a huge length in a short file ends in Eof and not in a huge allocation.
  std::string string() {
    std::uint32_t n = number();
    std::string s;
    for (std::uint32_t i = 0; i < n; ++i) s.push_back(static_cast<char>(number() & 0xFF));
    if (!base::text::is_valid_utf8(s)) throw BadString{"invalid utf-8 sequence in bcmap string"};
    return s;
  }

 private:
  std::string_view d_;
  std::size_t pos_ = 0;
};

// Big-endian addition modulo 256^size. The carry out of the first byte is dropped, which lets the
// negative deltas of hex_signed subtract: 00 41 + FF FE = 00 3F.
void add(Bytes& a, const Bytes& b, std::size_t size) {
  unsigned carry = 0;
  for (std::size_t i = size; i-- > 0;) {
    unsigned s = unsigned{a[i]} + b[i] + carry;
    a[i] = static_cast<std::uint8_t>(s & 0xFF);
    carry = s >> 8;
  }
}
// Goes on to the next byte to the left only while a byte wraps to zero: 00 FF becomes 01 00, and
// all FF becomes all zero.
void increment(Bytes& a, std::size_t size) {
  for (std::size_t i = size; i-- > 0;) {
    if (++a[i] != 0) break;
  }
}
// For sizes above 4 only the last four bytes remain in the result.
std::uint32_t value_of(const Bytes& a, std::size_t size) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < size; ++i) v = (v << 8) | a[i];
  return v;
}

// Receives the entries that a reader keeps; every record is walked in full.
struct Sink {
  // The handlers have empty bodies, so a sink overrides only the records it wants.
  virtual ~Sink() = default;
  virtual void data_size(std::size_t) {}
  virtual void cid_char(std::uint32_t, std::uint32_t) {}
  virtual void cid_range(std::uint32_t, std::uint32_t, std::uint32_t) {}
  virtual void bf_char(std::uint32_t, const Bytes&, std::size_t) {}
  virtual void bf_range(std::uint32_t, std::uint32_t, const Bytes&, std::size_t) {}
};

// Walks all records; returns the usecmap name, if any.
std::optional<std::string> walk(std::string_view data, Sink& sink) {
  if (data.empty()) throw BadString{"unexpected EOF in bcmap header"};
  Reader r(data);
  r.byte();  // header: writing mode and CMap type, not needed here
  std::optional<std::string> usecmap;
  constexpr std::size_t ucs2 = 2;
  while (!r.at_end()) {
    // The top three bits are the kind, bit 4 the sequential flag and the low four bits the data
    // size minus one. 0x71 is kind 3, sequential, with two-byte data.
    std::uint8_t b = r.byte();
    int kind = b >> 5;
    // These records have neither size nor count. The string of sub 0 is read only to get past it,
    // and a later usecmap replaces an earlier one.
    if (kind == 7) {
      int sub = b & 0x1F;
      if (sub == 0) {
        r.string();
      } else if (sub == 1) {
        usecmap = r.string();
      }
      continue;
    }
    if (kind == 6) throw BadString{"unknown bcmap record"};
    bool seq = (b & 0x10) != 0;
    std::size_t size = (b & 0x0F) + 1u;
    // Told for every data record, codespace ranges included, so CidSink learns the code width even
    // from records whose entries it never sees.
    sink.data_size(size);
    std::uint32_t count = r.number();
    // Fresh for each record: the deltas below refer to the entry before in the same record, and
    // the first entry is stored in full.
    Bytes start{}, end{}, tmp{}, code{}, dest{};
    switch (kind) {
      case 0:
      case 1:
        for (std::uint32_t i = 0; i < count; ++i) {
          if (i == 0) {
            r.raw(start, size);
          } else {
            // A later start is stored as the gap after the previous end plus one. With a previous
            // end of 7E and a gap of 1, end becomes 7F and start 80.
            increment(end, size);
            r.hex_number(start, size);
            add(start, end, size);
          }
          r.hex_number(end, size);
          add(end, start, size);
          // Kind 1 carries one more number per entry. It is read to keep the cursor in step;
          // neither kind reaches the sink.
          if (kind == 1) r.number();
        }
        break;
      case 2: {
        std::int64_t cid = 0;
        for (std::uint32_t i = 0; i < count; ++i) {
          if (i == 0) {
            r.raw(code, size);
            cid = r.number();
          } else {
            increment(code, size);
            // A sequential record stores no gaps, so each code is the one before plus one.
            if (!seq) {
              r.hex_number(tmp, size);
              add(code, tmp, size);
            }
            // The delta is taken from the previous CID plus one, so a consecutive run stores
            // zeros. After CID 100, the byte 03 means -2 and gives 99.
            cid = r.signed_number() + cid + 1;
          }
          sink.cid_char(value_of(code, size), static_cast<std::uint32_t>(cid));
        }
        break;
      }
      case 3:
        for (std::uint32_t i = 0; i < count; ++i) {
          if (i == 0) {
            r.raw(start, size);
          } else {
            increment(end, size);
            if (!seq) {
              r.hex_number(start, size);
              add(start, end, size);
            } else {
              start = end;
            }
          }
          // The end is stored as its distance from the start: start 20 with distance 5E gives end
          // 7E.
          r.hex_number(end, size);
          add(end, start, size);
          // Unlike in kind 2, the CID of a range is stored in full for each entry.
          std::uint32_t cid = r.number();
          sink.cid_range(value_of(start, size), value_of(end, size), cid);
        }
        break;
      case 4:
        for (std::uint32_t i = 0; i < count; ++i) {
          if (i == 0) {
            // In kinds 4 and 5 the codes are always two bytes wide, and `size` describes the
            // destination.
            r.raw(code, ucs2);
            r.raw(dest, size);
          } else {
            increment(code, ucs2);
            if (!seq) {
              r.hex_number(tmp, ucs2);
              add(code, tmp, ucs2);
            }
            // The destination is predicted as the previous one plus one and then corrected by a
            // signed delta: after 00 41, a delta of -2 gives 00 42 + FF FE = 00 40.
            increment(dest, size);
            r.hex_signed(tmp, size);
            add(dest, tmp, size);
          }
          sink.bf_char(value_of(code, ucs2), dest, size);
        }
        break;
      case 5:
        for (std::uint32_t i = 0; i < count; ++i) {
          if (i == 0) {
            r.raw(start, ucs2);
          } else {
            increment(end, ucs2);
            if (!seq) {
              r.hex_number(start, ucs2);
              add(start, end, ucs2);
            } else {
              start = end;
            }
          }
          r.hex_number(end, ucs2);
          add(end, start, ucs2);
          r.raw(dest, size);
          sink.bf_range(value_of(start, ucs2), value_of(end, ucs2), dest, size);
        }
        break;
    }
  }
  return usecmap;
}

// Keeps the bf records. Their codes are two bytes wide, so narrowing the keys to 16 bits loses
// nothing.
struct UnicodeSink : Sink {
  CMap map;
  void bf_char(std::uint32_t code, const Bytes& dest, std::size_t size) override {
    auto t = decode_bcmap_destination(std::vector<std::uint8_t>(dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(size)));
    if (t) map.code_texts[static_cast<std::uint16_t>(code)] = std::move(*t);
  }
  // A destination of one character is stored as a range. A longer one is spread over the codes,
  // one character each: codes 10 to 12 with "abc" give a, b and c. Codes beyond the last character
  // get no entry.
  void bf_range(std::uint32_t lo, std::uint32_t hi, const Bytes& dest, std::size_t size) override {
    auto t = decode_bcmap_destination(std::vector<std::uint8_t>(dest.begin(), dest.begin() + static_cast<std::ptrdiff_t>(size)));
    if (!t) return;
    auto chars = fonts::text::decode_utf8(*t);
    if (chars.size() == 1) {
      map.ranges.push_back({static_cast<std::uint16_t>(lo), static_cast<std::uint16_t>(hi), chars[0]});
      return;
    }
    for (std::size_t k = 0; k < chars.size(); ++k) {
      std::uint32_t c = std::min<std::uint32_t>(lo + static_cast<std::uint32_t>(k), 0xFFFF);
      map.code_texts[static_cast<std::uint16_t>(c)] = fonts::text::utf8_of(chars[k]);
      // Tested after the store, so the last code of the range is filled too and surplus characters
      // are dropped.
      if (c == (hi & 0xFFFF)) break;
    }
  }
};

struct CidSink : Sink {
  CidCMap map;
  // The widest record decides the code width.
  void data_size(std::size_t size) override {
    map.code_bytes = static_cast<std::uint8_t>(std::max<std::size_t>(map.code_bytes, size));
  }
  void cid_char(std::uint32_t code, std::uint32_t cid) override {
    map.code_to_cid[static_cast<std::uint16_t>(code)] = static_cast<std::uint16_t>(cid);
  }
  void cid_range(std::uint32_t start, std::uint32_t end, std::uint32_t cid) override {
    // The map's keys and values have 16 bits, so a range is cut to that width first and dropped if
    // that leaves it reversed. The 32-bit counter lets the loop end when hi is FFFF.
    std::uint32_t lo = start & 0xFFFF, hi = end & 0xFFFF, c = cid & 0xFFFF;
    if (hi < lo) return;
    for (std::uint32_t code = lo; code <= hi; ++code) {
      map.code_to_cid[static_cast<std::uint16_t>(code)] = static_cast<std::uint16_t>(c);
      c = std::min<std::uint32_t>(c + 1, 0xFFFF);
    }
  }
};

// Enters a CMap name into the chain; false for a loop or a chain too deep.
bool enter(UsecmapChain& chain, std::string_view name) {
  // A false result has pushed nothing, so the caller must pop only after a true one.
  if (chain.size() >= kMaxUsecmapDepth) return false;
  if (std::find(chain.begin(), chain.end(), name) != chain.end()) return false;
  chain.emplace_back(name);
  return true;
}

}  // namespace

// For example, 00 41 00 42 gives "AB" and the single byte E9 gives U+00E9. D8 3D DE 00 consists of
// surrogates only, so nothing is left and the result is none.
std::optional<std::string> decode_bcmap_destination(const std::vector<std::uint8_t>& b) {
  std::string out;
  if (b.size() % 2 == 1) {
    for (auto byte : b) fonts::text::append_utf8(out, byte);
  } else {
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
      char32_t u = (char32_t{b[i]} << 8) | b[i + 1];
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      fonts::text::append_utf8(out, u);
    }
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// Sorts the file's own ranges, merges them with the usecmap base, then fills gaps on the merged
// map. A base comes through this same function, so its gaps are already filled at the merge. If
// the base cannot be loaded, the file's own entries are still returned.
base::Result<CMap, Error> parse_bcmap_to_unicode(std::string_view bytes, UsecmapChain* chain) {
  UnicodeSink sink;
  std::optional<std::string> usecmap;
  try {
    usecmap = walk(bytes, sink);
  } catch (const Eof&) {
    return base::Err(Error{ErrorKind::Decode, std::string(kEof)});
  } catch (const BadString& e) {
    return base::Err(Error{ErrorKind::Decode, e.message});
  }
  CMap map = std::move(sink.map);
  sort_ranges(map);
  if (usecmap) {
    UsecmapChain local;
    auto base = load_ucs2_bcmap(*usecmap, chain ? chain : &local);
    if (base) {
      map = merge_cmap_layer(std::move(*base), map);
    } else {
      fonts::log::tounicode().warn("bcmap usecmap={} could not be loaded", *usecmap);
    }
  }
  fill_sequential_code_gaps(map);
  return map;
}

// Takes the name without ".bcmap". A file that parses but holds no entries counts as not found.
std::optional<CMap> load_ucs2_bcmap(std::string_view name, UsecmapChain* chain) {
  if (name.size() < 4 || name.substr(name.size() - 4) != "UCS2") return std::nullopt;
  UsecmapChain local;
  UsecmapChain& c = chain ? *chain : local;
  if (!enter(c, name)) return std::nullopt;
  auto bytes = load_bcmap_bytes(std::string(name) + ".bcmap");
  std::optional<CMap> out;
  if (bytes) {
    auto parsed = parse_bcmap_to_unicode(bytes->view(), &c);
    if (parsed.ok() && (!parsed->code_texts.empty() || !parsed->ranges.empty())) {
      out = std::move(parsed).value();
      out->code_length = 2;
    }
  }
  // Undoes enter on success and failure alike. A return added between the two would leave the name
  // in the caller's chain and make a later load of it look like a loop.
  c.pop_back();
  return out;
}

std::optional<CMap> load_adobe_ucs2_cmap(std::string_view ordering) {
  std::string file = "Adobe-" + std::string(ordering) + "-UCS2.bcmap";
  auto bytes = load_bcmap_bytes(file);
  if (!bytes) return std::nullopt;
  // The chain starts with the file's own name, without the extension, so a usecmap that points
  // back to it is refused by enter.
  UsecmapChain chain{"Adobe-" + std::string(ordering) + "-UCS2"};
  auto parsed = parse_bcmap_to_unicode(bytes->view(), &chain);
  if (!parsed.ok() || (parsed->code_texts.empty() && parsed->ranges.empty())) return std::nullopt;
  CMap map = std::move(parsed).value();
  map.code_length = 2;
  fonts::log::debug(fonts::log::tounicode(), "Built-in CMap {}: char_map={} ranges={}", file,
                   map.code_texts.size(), map.ranges.size());
  return map;
}

// Here the entries map codes to CIDs, and the base map is loaded by recursion with the same chain.
std::optional<CidCMap> load_predefined_cid_cmap(std::string_view name, UsecmapChain* chain) {
  UsecmapChain local;
  UsecmapChain& c = chain ? *chain : local;
  if (!enter(c, name)) return std::nullopt;
  std::optional<CidCMap> out;
  if (auto bytes = load_bcmap_bytes(std::string(name) + ".bcmap")) {
    CidSink sink;
    std::optional<std::string> usecmap;
    bool ok = true;
    try {
      usecmap = walk(bytes->view(), sink);
    } catch (...) {
      // A damaged file yields no map at all, even if some records were read before the error.
      ok = false;
    }
    if (ok) {
      out = std::move(sink.map);
      if (usecmap) {
        if (auto base = load_predefined_cid_cmap(*usecmap, &c)) {
          // The file's own entries are written over the base, so they win for codes in both.
          // Without a base they stand alone.
          for (auto& [code, cid] : out->code_to_cid) base->code_to_cid[code] = cid;
          base->code_bytes = std::max(base->code_bytes, out->code_bytes);
          out = std::move(*base);
        }
      }
    }
  }
  c.pop_back();
  return out;
}

// The keys are CIDs, not character codes of an encoding. Surrogate code points are skipped, as
// they have no UTF-8 form.
CMap korea1_cmap() {
  CMap map;
  map.code_texts.reserve(kKorea1PairCount);
  for (const auto& p : KOREA1_CID_TO_UNICODE) {
    if (p.code_point >= 0xD800 && p.code_point <= 0xDFFF) continue;
    map.code_texts[p.cid] = fonts::text::utf8_of(p.code_point);
  }
  map.code_length = 2;
  fill_sequential_code_gaps(map);
  return map;
}

std::optional<CMap> predefined_cmap_from_cid_system_info(const pdf::Object& cid_font) {
  auto info = cid_font.get("CIDSystemInfo");
  if (!info) return std::nullopt;
  pdf::Object d = info->resolved();
  if (!d.is_dictionary()) return std::nullopt;
  auto ordering = d.get("Ordering");
  if (!ordering || !ordering->is_string()) return std::nullopt;
  // Only the ordering is compared; any other value, such as "Identity", gives no map.
  std::string ord = fonts::text::lossy_utf8(*ordering->string_bytes());
  if (ord == "GB1" || ord == "CNS1" || ord == "Japan1") return load_adobe_ucs2_cmap(ord);
  if (ord == "Korea1") {
    CMap map = korea1_cmap();
    fonts::log::debug(fonts::log::tounicode(), "Adobe-Korea1 predefined CMap: {} entries",
                     map.code_texts.size());
    return map;
  }
  return std::nullopt;
}

}  // namespace folioscan::fonts::tounicode
