// UTC calendar dates of millisecond times, over the proleptic Gregorian calendar with
// years -262144 to 262143 (times outside have no date).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace store::localdb {

struct UtcDateTime {
  int64_t year;
  int month, day, hour, minute, second, millisecond;
};

// Seconds and milliseconds by floor division: -1 is 1969-12-31T23:59:59.999.
std::optional<UtcDateTime> datetime_from_epoch_ms(int64_t ms);

// "%Y-%m-%d" (years beyond four digits carry a sign).
std::string format_iso_date(const UtcDateTime& t);

// "%Y-%m-%dT%H:%M:%S%.3fZ".
std::string format_iso_datetime_ms(const UtcDateTime& t);

}  // namespace store::localdb
