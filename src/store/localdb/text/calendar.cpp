// Civil dates from day numbers (days since 1970-01-01).
#include "store/localdb/text/calendar.h"

#include <fmt/format.h>

namespace store::localdb {
namespace {

// Turns millisecond times into UTC calendar fields and writes those fields as ISO text. A time is
// split by floor division into a day number and the milliseconds within that day; the first gives
// the date, the second the clock. The formatters print the fields as given and do no range check.
constexpr int64_t kMinYear = -262144;
constexpr int64_t kMaxYear = 262143;
constexpr int64_t kMsPerDay = 86400000;

// C++ division truncates toward zero, so a negative inexact quotient needs one less. For -1 ms, -1
// / 86400000 is 0 with a remainder, giving day -1 and 86399999 ms into it.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0); }

// Hinnant's civil_from_days.
void civil_from_days(int64_t z, int64_t& y, int& m, int& d) {
  // Moves day 0 to 0000-03-01, so the leap day falls at the end of a counted year. Day 0 becomes
  // 719468: era 4, day 135080 of the era, year 369 of it, day 306 of the year, which is January 1.
  z += 719468;
  int64_t era = floor_div(z, 146097);
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the counted year that began in March: the example above reaches
  // here with 1969 and leaves with 1970.
  if (m <= 2) ++y;
}

std::string format_year(int64_t year) {
  if (year >= 0 && year <= 9999) return fmt::format("{:04}", year);
  if (year > 9999) return fmt::format("+{}", year);
  // The sign stands outside the padding: -5 gives "-0005".
  return fmt::format("-{:04}", -year);
}

}  // namespace

std::optional<UtcDateTime> datetime_from_epoch_ms(int64_t ms) {
  int64_t days = floor_div(ms, kMsPerDay);
  int64_t in_day = ms - days * kMsPerDay;
  UtcDateTime t{};
  civil_from_days(days, t.year, t.month, t.day);
  if (t.year < kMinYear || t.year > kMaxYear) return std::nullopt;
  t.hour = static_cast<int>(in_day / 3600000);
  t.minute = static_cast<int>(in_day / 60000 % 60);
  t.second = static_cast<int>(in_day / 1000 % 60);
  t.millisecond = static_cast<int>(in_day % 1000);
  return t;
}

std::string format_iso_date(const UtcDateTime& t) {
  return fmt::format("{}-{:02}-{:02}", format_year(t.year), t.month, t.day);
}

std::string format_iso_datetime_ms(const UtcDateTime& t) {
  return fmt::format("{}T{:02}:{:02}:{:02}.{:03}Z", format_iso_date(t), t.hour, t.minute, t.second, t.millisecond);
}

}  // namespace store::localdb
