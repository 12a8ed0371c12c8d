// The detector memo and the call fingerprints.
#include "folioscan/tables/detector_memo.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

namespace folioscan::tables {
namespace {

// Two lanes of multiply-rotate mixing with their own constants, finished
// with the splitmix64 avalanche.
class Fingerprinter {
 public:
  // Each step mixes the new word into the state left by the earlier ones, so the order of words
  // matters as well as their values.
  void word(std::uint64_t w) {
    a_ = std::rotl((a_ ^ w) * 0x9E3779B97F4A7C15ull, 29) * 0xBF58476D1CE4E5B9ull;
    b_ = std::rotl((b_ + w) * 0xC2B2AE3D27D4EB4Full, 31) ^ (w * 0x165667B19E3779F9ull);
    ++words_;
  }
  // Floats go in by bit pattern, not by value: 0.0 and -0.0 give different fingerprints, and a NaN
  // matches one with the same bits.
  void f32(float v) { word(std::bit_cast<std::uint32_t>(v)); }
  void f32_pair(float hi, float lo) {
    word((std::uint64_t{std::bit_cast<std::uint32_t>(hi)} << 32) | std::bit_cast<std::uint32_t>(lo));
  }
  void flag(bool v) { word(v ? 1 : 0); }
  // The bytes alone: the caller mixes in the size.
  void bytes(const std::string& s) {
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
      std::uint64_t w = 0;
      std::memcpy(&w, s.data() + i, 8);
      word(w);
    }
    // The tail is padded with zeros, so "ab" and "ab" followed by a zero byte give the same word;
    // only the size mixed in by the caller tells them apart.
    if (i < s.size()) {
      std::uint64_t w = 0;
      std::memcpy(&w, s.data() + i, s.size() - i);
      word(w);
    }
  }
  static std::uint64_t sizes(const std::string& a, const std::string& b) {
    return (static_cast<std::uint64_t>(a.size()) << 32) ^ static_cast<std::uint64_t>(b.size());
  }
  static std::uint64_t rgb(const std::optional<common::Rgb>& c) {
    // Bit 0 marks presence, which keeps black (1) distinct from no colour (0). With 8-bit
    // components the result fills 25 bits, the width the packing in item() counts on.
    return c ? 1 | (std::uint64_t{(*c)[0]} << 1) | (std::uint64_t{(*c)[1]} << 9) | (std::uint64_t{(*c)[2]} << 17) : 0;
  }
  // Every field, the small ones packed into a few words: items are
  // fingerprinted by the page, and each word costs two multiplications.
  void item(const common::TextItem& it) {
    // A missing id and id 0 both give 0 here; the has_value bit packed further down separates
    // them.
    word(it.mcid ? static_cast<std::uint64_t>(*it.mcid) : 0);
    // The sizes fix where one string ends and the next begins: text "ab" with font "c" must not
    // pass for "a" with "bc".
    word(sizes(it.text, it.font));
    word(sizes(it.font_resource, it.uri));
    bytes(it.text);
    bytes(it.font);
    bytes(it.font_resource);
    bytes(it.uri);
    f32_pair(it.x, it.y);
    f32_pair(it.width, it.height);
    f32_pair(it.rotation, it.font_size);
    word((std::uint64_t{it.page} << 32) | std::bit_cast<std::uint32_t>(it.rise));
    const std::uint64_t weight = it.font_weight ? 1 | (std::uint64_t{*it.font_weight} << 1) : 0;
    const std::uint64_t mode = it.render_mode ? 1 | (std::uint64_t{*it.render_mode} << 1) : 0;
    // Weight takes bits 0 to 16, the fill colour 17 to 41, the id's presence 42, the render mode
    // starts at 43 and the kind at 52. A field that grows past its slot would overlap its
    // neighbour.
    word(weight | (rgb(it.fill_color) << 17) | (std::uint64_t{it.mcid.has_value()} << 42) | (mode << 43) |
         (static_cast<std::uint64_t>(it.kind) << 52));
    // The stroke colour takes bits 0 to 24 and the flags follow from 25. A new field that
    // detectors read must be mixed in too, or calls that differ only there would share a result.
    word(rgb(it.stroke_color) | (std::uint64_t{it.measured_width} << 25) | (std::uint64_t{it.symbols_remapped} << 26) |
         (std::uint64_t{it.bold} << 27) | (std::uint64_t{it.italic} << 28) | (std::uint64_t{it.underline} << 29) |
         (std::uint64_t{it.strikethrough} << 30) | (std::uint64_t{it.monospace} << 32) |
         (std::uint64_t{it.bold_evidence} << 40));
  }
  void items(const std::vector<common::TextItem>& list) {
    // The count separates the items from whatever the caller mixes in after them.
    word(list.size());
    for (const auto& it : list) item(it);
  }
  CallFingerprint finish() const {
    // The word count enters both lanes, so the length of the input sequence bears on the result
    // too.
    return {avalanche(a_ ^ words_), avalanche(b_ + 0x94D049BB133111EBull * words_)};
  }

 private:
  static std::uint64_t avalanche(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t a_ = 0x243F6A8885A308D3ull, b_ = 0x13198A2E03707344ull, words_ = 0;
};

// What a kept result holds, roughly: its vectors and the cell texts past the
// strings' own storage.
std::size_t table_bytes(const std::vector<common::DetectedTable>& found) {
  std::size_t n = found.size() * sizeof(common::DetectedTable);
  for (const auto& t : found) {
    n += (t.columns.size() + t.rows.size()) * sizeof(float) + t.item_indices.size() * sizeof(std::size_t);
    for (const auto& row : t.cells) {
      n += sizeof(row) + row.size() * sizeof(std::string);
      // A capacity of up to 15 is taken to lie inside the string object, which sizeof has already
      // counted; only longer texts add heap bytes.
      for (const auto& cell : row) n += cell.capacity() > 15 ? cell.capacity() : 0;
    }
  }
  return n;
}

}  // namespace

CallFingerprint line_call_fingerprint(const std::vector<common::TextItem>& items,
                                      const std::vector<common::PageLine>& segments, std::uint32_t page,
                                      bool text_anchor, bool segment_grids) {
  Fingerprinter f;
  f.word(1);  // the ruling-line detector
  f.items(items);
  f.word(segments.size());
  for (const auto& s : segments) {
    f.f32_pair(s.x1, s.y1);
    f.f32_pair(s.x2, s.y2);
    f.word(s.page);
  }
  f.word(page);
  f.flag(text_anchor);
  f.flag(segment_grids);
  return f.finish();
}

CallFingerprint heuristic_call_fingerprint(const std::vector<common::TextItem>& items, float base,
                                           bool skip_body_font_pass, float text_width) {
  Fingerprinter f;
  // Differs from the tag of the other detector's calls, since both kinds are kept in the same
  // per-page list.
  f.word(2);  // the borderless detector
  f.items(items);
  f.f32(base);
  f.flag(skip_body_font_pass);
  f.f32(text_width);
  return f.finish();
}

bool DetectorMemo::may_hold(std::uint32_t page, std::size_t item_count) const {
  auto at = by_page_.find(page);
  // Comparing item counts costs no hashing. A match is only a hint: take() can still miss when the
  // fingerprints differ.
  return at != by_page_.end() &&
         std::any_of(at->second.begin(), at->second.end(), [&](const Entry& e) { return e.items == item_count; });
}

bool DetectorMemo::has_room(const std::vector<common::DetectedTable>& found) const {
  // An empty result adds no table bytes, so it is limited by the call count alone.
  return calls_ < kMaxKeptCalls && table_bytes_ + (found.empty() ? 0 : table_bytes(found)) <= kMaxKeptTableBytes;
}

void DetectorMemo::keep(std::uint32_t page, std::size_t item_count, const CallFingerprint& call,
                        const std::vector<common::DetectedTable>& found) {
  // Must come before by_page_[page], which creates the page's entry: a refused call would
  // otherwise leave an empty list behind, and holds_page() would report true.
  if (!has_room(found)) return;
  const std::size_t bytes = found.empty() ? 0 : table_bytes(found);
  auto& entries = by_page_[page];
  // The same call kept twice holds the same result: once is enough.
  if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.call == call; })) return;
  entries.push_back({call, item_count, found, bytes});
  ++calls_;
  table_bytes_ += bytes;
}

std::optional<std::vector<common::DetectedTable>> DetectorMemo::take(std::uint32_t page, const CallFingerprint& call) {
  auto at = by_page_.find(page);
  if (at == by_page_.end()) return std::nullopt;
  auto& entries = at->second;
  auto e = std::find_if(entries.begin(), entries.end(), [&](const Entry& x) { return x.call == call; });
  if (e == entries.end()) return std::nullopt;
  // The tables are moved out before the entry is erased, which would destroy them.
  std::vector<common::DetectedTable> found = std::move(e->found);
  --calls_;
  // Subtracts the figure stored by keep(). Measuring again could give another number, since the
  // estimate depends on string capacities and a copy may have different ones.
  table_bytes_ -= e->bytes;
  entries.erase(e);
  // Dropping the emptied list keeps holds_page() true only for pages that still have an entry.
  // `entries` refers into the erased node and must not be used afterwards.
  if (entries.empty()) by_page_.erase(at);
  return found;
}

void DetectorMemo::forget_page(std::uint32_t page) {
  auto at = by_page_.find(page);
  if (at == by_page_.end()) return;
  // Both totals are given back before the entries go, so the room they took is open to later
  // pages.
  for (const auto& e : at->second) {
    --calls_;
    table_bytes_ -= e.bytes;
  }
  by_page_.erase(at);
}

}  // namespace folioscan::tables
