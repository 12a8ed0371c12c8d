// Compact JSON writing with shortest round-trip floats.
#include "base/json/json_writer.h"

#include <charconv>
#include <cmath>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/text/utf8.h"

namespace base::json {
namespace {

// Results start with this much room, enough for most answers without regrowth.
constexpr size_t kInitialCapacity = 128;
// Scientific notation outside [1e-5, 1e16), as the web interface has always received.
constexpr int kMinPlainExponent = -5;
// The limit is exclusive for the exponent but inclusive for point in append_float, which is one
// higher: 1e15 has point 16 and is written plainly, 1e16 has point 17 and is not.
constexpr int kMaxPlainExponent = 16;

constexpr char kHex[] = "0123456789abcdef";

}  // namespace

// Must count exactly the escapes that append_json_string writes, so the two change together. A
// newline grows from one byte to two, byte 0x01 from one to six, and bytes from 0x80 up count as
// they are. UTF-8 is not checked here.
std::size_t json_escaped_size(std::string_view s) {
  std::size_t size = s.size();
  for (unsigned char c : s) {
    if (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') {
      size += 1;  // a backslash before a letter
    } else if (c < 0x20) {
      size += 5;  // \u00XX
    }
  }
  return size;
}

Result<void, std::string> append_json_string(std::string_view s, std::string& out) {
  out.push_back('"');
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  // Bytes from run up to p are accepted but not yet written. They are appended in one go before an
  // escape or at the end, so a text without escapes costs a single append.
  const auto* run = p;  // bytes copied as they are
  while (p < end) {
    unsigned char c = *p;
    if (c >= 0x80) {
      // A sequence is checked and stepped over as a whole, and stays in the pending run. On
      // failure that run is not written, so out ends at the opening quote or the last escape.
      int len = text::utf8_sequence_length(p, end);
      if (len <= 0) {
        return Err(fmt::format("invalid UTF-8 byte at index {}: 0x{:02X}",
                               static_cast<size_t>(p - reinterpret_cast<const unsigned char*>(s.data())), c));
      }
      p += len;
      continue;
    }
    if (c >= 0x20 && c != '"' && c != '\\') {
      ++p;
      continue;
    }
    out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
    ++p;
    // The next run starts after the escaped byte, which would otherwise be written a second time.
    run = p;
  }
  out.append(reinterpret_cast<const char*>(run), static_cast<size_t>(p - run));
  out.push_back('"');
  return Ok();
}

namespace {

// A template so that ordered and plain JSON values share one writer. It calls itself once per
// nesting level, so the depth of the value decides how much stack it takes. An error stops the
// walk at once and leaves in out what was written so far.
template <typename Json>
Result<void, std::string> append_value(const Json& value, std::string& out) {
  switch (value.type()) {
    case nlohmann::detail::value_t::null:
    case nlohmann::detail::value_t::discarded:
      out += "null";
      return Ok();
    case nlohmann::detail::value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      return Ok();
    case nlohmann::detail::value_t::number_integer:
      fmt::format_to(std::back_inserter(out), "{}", value.template get<int64_t>());
      return Ok();
    case nlohmann::detail::value_t::number_unsigned:
      fmt::format_to(std::back_inserter(out), "{}", value.template get<uint64_t>());
      return Ok();
    case nlohmann::detail::value_t::number_float:
      append_float(value.template get<double>(), out);
      return Ok();
    case nlohmann::detail::value_t::string:
      return append_json_string(value.template get_ref<const std::string&>(), out);
    case nlohmann::detail::value_t::binary: {
      // Bytes travel as a list of numbers 0 to 255.
      out.push_back('[');
      bool first = true;
      for (uint8_t b : value.get_binary()) {
        if (!first) out.push_back(',');
        first = false;
        // fmt prints a uint8_t as a number, not a character, so the bytes 0 and 255 give [0,255].
        fmt::format_to(std::back_inserter(out), "{}", b);
      }
      out.push_back(']');
      return Ok();
    }
    case nlohmann::detail::value_t::array: {
      out.push_back('[');
      bool first = true;
      for (const auto& element : value) {
        if (!first) out.push_back(',');
        first = false;
        TRY_VOID(append_value(element, out));
      }
      out.push_back(']');
      return Ok();
    }
    case nlohmann::detail::value_t::object: {
      out.push_back('{');
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out.push_back(',');
        first = false;
        // Member names are checked for UTF-8 like any other text, so a bad name also fails the
        // whole write.
        TRY_VOID(append_json_string(it.key(), out));
        out.push_back(':');
        TRY_VOID(append_value(it.value(), out));
      }
      out.push_back('}');
      return Ok();
    }
  }
  return Ok();
}

// Writes into a string of its own, so on failure the caller gets only the error and no partial
// text.
template <typename Json>
Result<std::string, std::string> write(const Json& value) {
  std::string out;
  out.reserve(kInitialCapacity);
  TRY_VOID(append_value(value, out));
  return out;
}

}  // namespace

// Splits the number into its bare digits and the place of the decimal point, then lays them out
// again. 1234.5 comes as 1.2345e+03, giving digits 12345, exponent 3 and point 4, and is written
// as 1234.5.
void append_float(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Shortest round-trip digits in scientific form: "-d.ddde±x".
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  (void)ec;  // 64 bytes always hold a double
  std::string_view sci(buffer, static_cast<size_t>(end - buffer));
  // The sign is written first so that the digits alone are left; negative zero keeps it and
  // becomes -0.0.
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  size_t e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  // from_chars accepts a minus but not a leading plus, so the plus has to be skipped.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+' ? 1 : 0), sci.data() + sci.size(), exponent);
  // value = 0.digits * 10^point
  int point = exponent + 1;
  int length = static_cast<int>(digits.size());
  // point may run from -4 to 16. With point at or below 0, 0.00015 (digits 15, point -3) gets
  // three zeros after "0.". With point at or past the last digit, 100 (digit 1, point 3) gets two
  // zeros and then ".0", which keeps it recognisable as a float.
  if (point >= kMinPlainExponent + 1 && point <= kMaxPlainExponent) {
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<size_t>(-point), '0');
      out += digits;
    } else if (point >= length) {
      out += digits;
      out.append(static_cast<size_t>(point - length), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<size_t>(point));
      out.push_back('.');
      out.append(digits, static_cast<size_t>(point), std::string::npos);
    }
    return;
  }
  out.push_back(digits[0]);
  if (length > 1) {
    out.push_back('.');
    out.append(digits, 1, std::string::npos);
  }
  // Printing the parsed exponent drops the plus and the padding zero of to_chars: 1.5e-07 becomes
  // 1.5e-7.
  fmt::format_to(std::back_inserter(out), "e{}", exponent);
}

Result<std::string, std::string> write_compact(const nlohmann::ordered_json& value) { return write(value); }
Result<std::string, std::string> write_compact(const nlohmann::json& value) { return write(value); }

// On failure out keeps the part already appended, so a caller that goes on using it must first cut
// it back to its earlier length.
Result<void, std::string> write_compact_to(const nlohmann::ordered_json& value, std::string& out) {
  return append_value(value, out);
}

}  // namespace base::json
