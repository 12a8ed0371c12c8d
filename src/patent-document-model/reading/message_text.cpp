// Message texts of the readers.
#include "patent-document-model/reading/message_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>

namespace patent_document_model::reading {
namespace {

// Builds the wording of read failures as plain strings, with no shared state and no required order
// of calls. The describe functions turn a found value into the phrase that invalid_type and
// invalid_value take, and expected_names makes a list fit for the unknown-name messages. Keys,
// variant names and string values pass through escape_control on the way; the other arguments go
// in as they stand, so a caller must pass those already fit for a log line.
void append_code_point_escape(std::string& out, uint32_t cp) {
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "\\u{%x}", cp);
  out.append(buf, static_cast<size_t>(n));
}

// Rust-style shortest decimal without an exponent: 1e16 is 10000000000000000,
// 1.5e-7 is 0.00000015.
std::string plain_decimal(double value) {
  // The longest shortest-form double, such as -1.7976931348623157e+308, takes 24 characters, so
  // to_chars cannot run out of room here.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string sci(buf, res.ptr);
  bool negative = !sci.empty() && sci[0] == '-';
  if (negative) sci.erase(0, 1);
  // The value must be finite: for "inf" or "nan" no 'e' is found, e + 1 wraps to 0 and stoi
  // throws. describe_float handles both before calling.
  size_t e = sci.find('e');
  std::string mantissa = sci.substr(0, e);
  int exponent = std::stoi(sci.substr(e + 1));
  std::string digits;
  for (char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  // digits d0 d1 d2 ... with the point after d0, shifted by exponent
  int point = 1 + exponent;
  std::string out;
  // 1.5e-7 has digits "15" and point -6, so six zeros go between "0." and the digits.
  if (point <= 0) {
    out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    // 1e16 has digit "1" and point 17, so 16 zeros follow. Zero has point 1 and stays "0".
    out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    // 123.45 arrives as 1.2345e+02: digits "12345", point 3, split after the third digit.
    out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
  }
  return negative ? "-" + out : out;
}

}  // namespace

std::string escape_control(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the c < 0x20 test,
    // breaking UTF-8 text.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      append_code_point_escape(out, c);
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      append_code_point_escape(out, static_cast<unsigned char>(text[i + 1]));  // C1 controls
      ++i;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
                static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      // For E2 80 A8 this gives 0x2000 + 0xA8 - 0x80 = 0x2028.
      append_code_point_escape(out, 0x2000u + static_cast<unsigned char>(text[i + 2]) - 0x80u);
      i += 2;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  // Quotes are escaped after the control characters; the other way round, escape_control would
  // double the backslash added before each quote.
  for (char c : escape_control(text)) {
    if (c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string describe_unsigned(uint64_t value) { return "integer `" + std::to_string(value) + "`"; }
std::string describe_signed(int64_t value) { return "integer `" + std::to_string(value) + "`"; }

std::string describe_float(double value) {
  std::string text;
  if (std::isnan(value)) {
    text = "NaN";
  } else if (std::isinf(value)) {
    text = value < 0 ? "-inf" : "inf";
  } else {
    text = plain_decimal(value);
    // Keeps a whole float distinct from an integer in the message: 2.0 comes back as "2" and is
    // shown as "2.0".
    if (text.find('.') == std::string::npos) text += ".0";
  }
  return "floating point `" + text + "`";
}

std::string describe_bool(bool value) { return value ? "boolean `true`" : "boolean `false`"; }

std::string expected_names(std::span<const std::string_view> names) {
  std::string out;
  if (names.size() == 1) return "`" + std::string(names[0]) + "`";
  if (names.size() == 2) return "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  out = "one of ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ", ";
    out += "`";
    out += names[i];
    out += "`";
  }
  return out;
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

// The length need not be the number of elements read: read_record_array passes the index of the
// first field that cannot be defaulted, so an array ending after 2 elements with field 2 optional
// and field 3 required reports 3.
std::string invalid_length(size_t length, std::string_view expected) {
  return "invalid length " + std::to_string(length) + ", expected " + std::string(expected);
}

std::string unknown_field(std::string_view key, std::string_view expected_list) {
  return "unknown field `" + escape_control(key) + "`, expected " + std::string(expected_list);
}

std::string unknown_field_no_fields(std::string_view key) {
  return "unknown field `" + escape_control(key) + "`, there are no fields";
}

std::string unknown_variant(std::string_view name, std::string_view expected_list) {
  return "unknown variant `" + escape_control(name) + "`, expected " + std::string(expected_list);
}

// The name is not escaped, here or in duplicate_field: the record readers pass field names from
// descriptions or the tag key, not the document's own spelling.
std::string missing_field(std::string_view name) { return "missing field `" + std::string(name) + "`"; }
std::string duplicate_field(std::string_view name) { return "duplicate field `" + std::string(name) + "`"; }

std::string length_text(std::string_view record, size_t fields) {
  return "struct " + std::string(record) + " with " + std::to_string(fields) +
         (fields == 1 ? " element" : " elements");
}

std::string elements_in_sequence(size_t count) {
  return std::to_string(count) + (count == 1 ? " element in sequence" : " elements in sequence");
}

}  // namespace patent_document_model::reading
