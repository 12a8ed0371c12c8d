// The detectors that place text by alignment alone (column tables, hint
// tables) on items and rectangles read from raw bytes, so that NaN,
// infinite and huge coordinates all occur; every table found must refer only
// to given items, each once.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "folioscan/tables/column_table.h"
#include "folioscan/tables/hint_table.h"

namespace {

namespace fs = folioscan;

// Items one input may make (keeps one run short); rectangles come first,
// 1 to 16 of them.
constexpr std::size_t kMaxItems = 4096;
constexpr std::size_t kRectCountCodes = 16;

struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  bool take(void* out, std::size_t len) {
    if (n < len) return false;
    std::memcpy(out, p, len);
    p += len, n -= len;
    return true;
  }
  float f32() {
    float v = 0;
    take(&v, sizeof v);
    return v;
  }
  std::uint8_t byte() {
    std::uint8_t v = 0;
    take(&v, 1);
    return v;
  }
};

// Digits, spaces, letters and a marker: enough to reach every text rule.
std::string text_of(std::uint8_t code, std::uint8_t len) {
  static const char kAlphabet[] = "0123456789  abZ.~*#";
  std::string s;
  for (std::uint8_t i = 0; i < len % 16; ++i) s += kAlphabet[(code + i * 7) % (sizeof kAlphabet - 1)];
  return s;
}

void check(const fs::common::DetectedTable& t, std::size_t items) {
  std::unordered_set<std::size_t> seen;
  for (std::size_t i : t.item_indices)
    if (i >= items || !seen.insert(i).second) std::abort();
  if (t.cells.size() != t.rows.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader r{data, size};
  std::vector<fs::tables::detect_rects::RectBox> rects(r.byte() % kRectCountCodes + 1);
  for (auto& b : rects) b = {r.f32(), r.f32(), 10, 10};
  std::vector<fs::common::TextItem> items;
  while (r.n > 0 && items.size() < kMaxItems) {
    fs::common::TextItem it;
    const std::uint8_t code = r.byte(), len = r.byte();
    it.text = text_of(code, len);
    it.x = r.f32(), it.y = r.f32(), it.width = r.f32();
    it.height = 10, it.font_size = 10, it.page = 1;
    if (code & 1) it.rotation = r.f32();
    if (code & 2) it.rise = r.f32();
    items.push_back(std::move(it));
  }
  if (auto t = fs::tables::detect_hint_table(items, rects)) check(*t, items.size());
  if (auto t = fs::tables::detect_column_table(items, 1)) check(*t, items.size());
  return 0;
}
