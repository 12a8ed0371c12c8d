// Checks of the validated values.
#include "patent-document-model/values.h"

#include <cmath>

#include "patent-document-model/reading/message_text.h"

namespace patent_document_model {
namespace {

// Largest magnitude below which every integer is exactly a double.
constexpr double kMaxExactInteger = 9007199254740991.0;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int digits_value(std::string_view text, size_t from, size_t count) {
  int v = 0;
  for (size_t i = from; i < from + count; ++i) v = v * 10 + (text[i] - '0');
  return v;
}

bool is_leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// The accepted grammar of a full date, byte by byte (nothing else is accepted:
// no sign, no spaces, no time of day, no other separator, no short fields):
//
//   date  = year "-" month "-" day            ; exactly 10 bytes
//   year  = 4DIGIT                            ; 0000 to 9999, proleptic Gregorian
//   month = 2DIGIT                            ; 01 to 12
//   day   = 2DIGIT                            ; 01 to the length of that month,
//                                             ; 29 February only in leap years
//   DIGIT = %x30-39                           ; ASCII digits only
//
// A leap year is divisible by 4 and not by 100, or divisible by 400 (so the
// year 0000 is one). A text that passes is already in its canonical form.
bool is_calendar_date(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (!is_digit(t[i])) return false;
  }
  int year = digits_value(t, 0, 4);
  int month = digits_value(t, 5, 2);
  int day = digits_value(t, 8, 2);
  if (month < 1 || month > 12) return false;
  return day >= 1 && day <= days_in_month(year, month);
}

// YYYY-MM with a month 01 to 12 (the year and month of some calendar date).
bool is_year_month(std::string_view t) {
  if (t.size() != 7 || t[4] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6}) {
    if (!is_digit(t[i])) return false;
  }
  int month = digits_value(t, 5, 2);
  return month >= 1 && month <= 12;
}

bool is_year(std::string_view t) {
  if (t.size() != 4) return false;
  for (char c : t) {
    if (!is_digit(c)) return false;
  }
  return t != "0000";
}

}  // namespace

std::optional<IsoDate> check_iso_date(std::string_view text) {
  if (!is_calendar_date(text)) return std::nullopt;
  return IsoDate{std::string(text)};
}

std::optional<PartialIsoDate> check_partial_iso_date(std::string_view text) {
  bool ok = false;
  switch (text.size()) {
    case 10: ok = is_calendar_date(text); break;
    case 7: ok = is_year_month(text); break;
    case 4: ok = is_year(text); break;
    default: break;
  }
  if (!ok) return std::nullopt;
  return PartialIsoDate{std::string(text)};
}

std::optional<LanguageCode> check_language_code(std::string_view text) {
  if (text.size() != 2 && text.size() != 3) return std::nullopt;
  for (char c : text) {
    if (c < 'a' || c > 'z') return std::nullopt;
  }
  return LanguageCode{std::string(text)};
}

std::string iso_date_message(std::string_view text) {
  return "Invalid ISO date " + reading::escape_control(text);
}

std::string partial_iso_date_message(std::string_view text) {
  return "Invalid partial ISO date " + reading::escape_control(text);
}

std::string language_code_message(std::string_view text) {
  return "Invalid language code " + reading::escape_control(text);
}

JsonNumber normalize_json_number(JsonNumber number) {
  if (number.kind() != JsonNumber::Kind::kFloat) return number;
  double d = number.float_value();
  if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > kMaxExactInteger) return number;
  if (d >= 0) return JsonNumber::from_unsigned(static_cast<uint64_t>(d));  // -0.0 too
  return JsonNumber::from_negative(static_cast<int64_t>(d));
}

std::string strip_ascii_whitespace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
    out.push_back(c);
  }
  return out;
}

}  // namespace patent_document_model
