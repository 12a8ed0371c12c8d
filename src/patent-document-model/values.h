// Validated values of the patent document model: full and partial ISO dates,
// language codes and JSON numbers, each held only after its check passed.
//
// The checks are plain functions so that both JSON sources of the readers (the
// document text and the buffered content of tagged values) share them, and so
// that the document columns can reuse `strip_ascii_whitespace`.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace patent_document_model {

// A calendar date written YYYY-MM-DD (see check_iso_date for the grammar).
struct IsoDate {
  std::string text;
  bool operator==(const IsoDate&) const = default;
};

// YYYY, YYYY-MM or YYYY-MM-DD, kept as written.
struct PartialIsoDate {
  std::string text;
  bool operator==(const PartialIsoDate&) const = default;
};

// Two or three lower-case ASCII letters, kept as written.
struct LanguageCode {
  std::string text;
  bool operator==(const LanguageCode&) const = default;
};

// A JSON number in the form its text calls for; a whole float of magnitude at
// most 2^53 - 1 is held as an integer (see normalize_json_number).
class JsonNumber {
 public:
  enum class Kind : uint8_t { kUnsigned, kNegative, kFloat };

  JsonNumber() : JsonNumber(Kind::kUnsigned, 0, 0, 0) {}

  static JsonNumber from_unsigned(uint64_t v) { return JsonNumber(Kind::kUnsigned, v, 0, 0); }
  static JsonNumber from_negative(int64_t v) { return JsonNumber(Kind::kNegative, 0, v, 0); }
  static JsonNumber from_float(double v) { return JsonNumber(Kind::kFloat, 0, 0, v); }

  Kind kind() const { return kind_; }
  uint64_t unsigned_value() const { return u_; }
  int64_t negative_value() const { return i_; }
  double float_value() const { return d_; }
  bool operator==(const JsonNumber&) const = default;

 private:
  JsonNumber(Kind k, uint64_t u, int64_t i, double d) : kind_(k), u_(u), i_(i), d_(d) {}
  Kind kind_;
  uint64_t u_;
  int64_t i_;
  double d_;
};

// Each check returns the value, or nothing when the text is refused; the
// refusal message is the matching *_message function.
std::optional<IsoDate> check_iso_date(std::string_view text);
std::optional<PartialIsoDate> check_partial_iso_date(std::string_view text);
std::optional<LanguageCode> check_language_code(std::string_view text);

std::string iso_date_message(std::string_view text);          // "Invalid ISO date {}"
std::string partial_iso_date_message(std::string_view text);  // "Invalid partial ISO date {}"
std::string language_code_message(std::string_view text);     // "Invalid language code {}"

// Turns a whole float within +-(2^53 - 1) into the integer forms.
JsonNumber normalize_json_number(JsonNumber number);

// A copy of text without tab, line feed, form feed, carriage return and space.
std::string strip_ascii_whitespace(std::string_view text);

}  // namespace patent_document_model
