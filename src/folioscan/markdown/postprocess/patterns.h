// The seven patterns of post-processing, compiled once for the process on
// first use (thread-safe) and only read afterwards.
//
// The split-word patterns start with "(?<!\p{L})": a match can only begin
// where a letter run begins. For these patterns that changes no result (a
// run's later starting points see the same text after the run, with fewer
// letters), but without it a long letter run with no hyphen after it is
// rescanned from each of its letters, which is quadratic.
#pragma once

#include "folioscan/markdown/postprocess/regex.h"

namespace folioscan::markdown::postprocess {

struct Patterns {
  Regex dot_leader;
  Regex spaced_hyphen;
  Regex emphasised_split;
  Regex line_end_split;
  Regex hyphenated_word;
  Regex word;
  Regex url;
};

const Patterns& patterns();

}  // namespace folioscan::markdown::postprocess
