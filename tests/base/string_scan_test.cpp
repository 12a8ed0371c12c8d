#include "base/json/string_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/json/pull_reader.h"

namespace {

using base::json::find_special_for;
using base::json::PullReader;
using base::json::ScanWidth;
using base::json::scan_width_supported;

constexpr ScanWidth kWidths[] = {ScanWidth::kScalar, ScanWidth::kSse2, ScanWidth::kAvx2, ScanWidth::kAvx512};

const char* width_name(ScanWidth w) {
  switch (w) {
    case ScanWidth::kBest: return "best";
    case ScanWidth::kScalar: return "scalar";
    case ScanWidth::kSse2: return "sse2";
    case ScanWidth::kAvx2: return "avx2";
    case ScanWidth::kAvx512: return "avx512";
  }
  return "?";
}

std::vector<ScanWidth> supported_widths() {
  std::vector<ScanWidth> out;
  for (ScanWidth w : kWidths) {
    if (scan_width_supported(w)) out.push_back(w);
  }
  return out;
}

// The bytes are copied into an allocation of exactly their size, so that a
// search reading past the end is caught by the address sanitizer.
// Gives the offset of the byte found.
size_t find_in_exact_copy(ScanWidth w, const std::string& bytes, size_t start) {
  std::unique_ptr<char[]> copy(new char[bytes.size()]);
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  const char* found = find_special_for(w)(copy.get() + start, copy.get() + bytes.size());
  return static_cast<size_t>(found - copy.get());
}

// Every width finds the first special byte at every place relative to the
// 8-, 16-, 32- and 64-byte blocks, from every start, and nothing in plain runs.
TEST(StringScan, EveryWidthFindsTheFirstSpecialByte) {
  const char specials[] = {'"', '\\', '\0', '\x1f', '\x80', '\xc3', '\xff'};
  const char plains[] = {' ', '!', '#', '[', ']', '~', '\x7f', 'a', '0'};
  for (ScanWidth w : supported_widths()) {
    SCOPED_TRACE(width_name(w));
    for (size_t length : {size_t{0}, size_t{1}, size_t{7}, size_t{15}, size_t{31}, size_t{63}, size_t{64}, size_t{130}}) {
      std::string plain;
      for (size_t i = 0; i < length; ++i) plain += plains[i % sizeof plains];
      for (size_t start = 0; start <= std::min<size_t>(length, 9); ++start) {
        EXPECT_EQ(find_in_exact_copy(w, plain, start), length) << length << "/" << start;
      }
    }
    for (char special : specials) {
      for (size_t at = 0; at < 140; ++at) {
        for (size_t after : {size_t{0}, size_t{1}, size_t{40}}) {
          std::string bytes(at, 'x');
          bytes += special;
          bytes += std::string(after, '"');  // later specials must not win
          EXPECT_EQ(find_in_exact_copy(w, bytes, 0), at)
              << "byte " << static_cast<int>(static_cast<unsigned char>(special)) << " at " << at;
          if (at >= 3) {
            EXPECT_EQ(find_in_exact_copy(w, bytes, 3), at) << "from 3, at " << at;
          }
        }
      }
    }
  }
}

// A width the processor lacks falls back to one it has; asking for the best
// always gives a search.
TEST(StringScan, MissingWidthsFallBack) {
  for (ScanWidth w : {ScanWidth::kBest, ScanWidth::kScalar, ScanWidth::kSse2, ScanWidth::kAvx2, ScanWidth::kAvx512}) {
    const std::string text = "abc\"";
    ASSERT_NE(find_special_for(w), nullptr);
    EXPECT_EQ(find_special_for(w)(text.data(), text.data() + text.size()), text.data() + 3) << width_name(w);
  }
}

// Strings read by the pull reader give the same value or the same error, at
// the same line and column, whichever search it uses: escapes and multi-byte
// sequences straddling block boundaries, invalid UTF-8 and control
// characters at them, and strings ending right at the end of the text.
TEST(StringScan, ReaderGivesTheSameResultsWithEveryWidth) {
  const std::string pieces[] = {
      "\\\"", "\\\\", "\\n", "\\u00e9", "\\ud83d\\ude00", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
      "\xff", "\xc3", "\xe2\x82", "\xed\xa0\x80", "\xc0\xaf", "\x01", "\x1f", "\\x", "\\u12", "\x7f",
  };
  std::vector<std::string> texts;
  for (const std::string& piece : pieces) {
    for (size_t before = 0; before < 140; before += (before < 70 ? 1 : 3)) {
      for (size_t after : {size_t{0}, size_t{1}, size_t{33}, size_t{70}}) {
        std::string body = std::string(before, 'a') + piece + std::string(after, 'b');
        texts.push_back("\"" + body + "\"");
        texts.push_back("[\n  \"" + body + "\",\n  \"" + body + body + "\"\n]");
        texts.push_back("\"" + body);  // ends inside the string
      }
    }
  }
  auto read_all = [](const std::string& text, ScanWidth w) {
    PullReader r(text, base::json::kDefaultNestingLimit, w);
    std::string seen;
    auto kind = r.peek();
    if (!kind.ok()) return kind.error().to_string();
    if (*kind == base::json::ValueKind::kString) {
      auto s = r.read_string();
      if (!s.ok()) return s.error().to_string();
      seen += "[" + std::string(*s) + "]";
    } else {
      if (auto b = r.begin_array(); !b.ok()) return b.error().to_string();
      for (;;) {
        auto more = r.next_element();
        if (!more.ok()) return more.error().to_string();
        if (!*more) break;
        auto s = r.read_string();
        if (!s.ok()) return s.error().to_string();
        seen += "[" + std::string(*s) + "]";
      }
    }
    auto done = r.finish();
    if (!done.ok()) return done.error().to_string();
    return seen;
  };
  size_t refused = 0;
  for (const std::string& text : texts) {
    const std::string expected = read_all(text, ScanWidth::kScalar);
    if (expected.find(" at line ") != std::string::npos) ++refused;
    for (ScanWidth w : supported_widths()) {
      EXPECT_EQ(read_all(text, w), expected) << width_name(w) << ": " << text;
    }
  }
  EXPECT_GT(refused, 0u);
  EXPECT_LT(refused, texts.size());
}

// The exact place of a refused byte past the first blocks of a string.
TEST(StringScan, RefusedBytesAreReportedWhereTheyStand) {
  for (ScanWidth w : supported_widths()) {
    for (size_t before : {size_t{15}, size_t{31}, size_t{63}, size_t{64}, size_t{100}}) {
      std::string text = "[\"x\",\n\"" + std::string(before, 'a') + "\xff" + "\"]";
      PullReader r(text, base::json::kDefaultNestingLimit, w);
      ASSERT_TRUE(r.begin_array().ok());
      ASSERT_TRUE(r.next_element().ok());
      ASSERT_TRUE(r.read_string().ok());
      ASSERT_TRUE(r.next_element().ok());
      auto s = r.read_string();
      ASSERT_FALSE(s.ok());
      ASSERT_TRUE(s.error().position.has_value());
      EXPECT_EQ(s.error().position->line, 2u) << width_name(w);
      EXPECT_EQ(s.error().position->column, before + 2) << width_name(w) << " " << before;
    }
  }
}

}  // namespace
