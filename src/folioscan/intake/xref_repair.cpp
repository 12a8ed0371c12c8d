// Walks the classic cross-reference chain back from the last usable
// startxref and, when any entry line had a one-byte line end, appends a
// normalised copy of the whole chain. Pure: reads only its input, logs nothing.
#include "folioscan/intake/xref_repair.h"

#include <iterator>
#include <unordered_set>
#include <vector>

#include <fmt/format.h>

#include "folioscan/intake/byte_scan.h"

namespace folioscan::intake::xref_repair {
namespace {

using intake::is_pdf_whitespace;
using intake::parse_uint_at;

// One table line: `in_use` is true for kind 'n' and false for 'f'.
struct TableEntry {
  std::uint64_t offset = 0;
  std::uint32_t generation = 0;
  bool in_use = false;
};

struct Subsection {
  std::uint64_t first = 0;
  std::vector<TableEntry> entries;
};

// One table with its trailer. `trailer` is a view into the input, so a section must not outlive
// those bytes; `entry_count` adds up all subsections.
struct XrefSection {
  std::vector<Subsection> subsections;
  std::string_view trailer;
  std::optional<std::uint64_t> prev;
  bool short_lines = false;
  std::uint64_t entry_count = 0;
};

// The bound is tested first because substr throws when `pos` lies past the end; at exactly the end
// it gives an empty view, which matches no keyword.
bool starts_with_at(std::string_view bytes, std::size_t pos, std::string_view what) {
  return pos <= bytes.size() && bytes.substr(pos).substr(0, what.size()) == what;
}

std::size_t skip_ws(std::string_view bytes, std::size_t pos) {
  while (pos < bytes.size() && is_pdf_whitespace(static_cast<unsigned char>(bytes[pos]))) ++pos;
  return pos;
}

// White space from `pos`, looking at no more than `limit` bytes of it; nothing
// when more follows.
std::optional<std::size_t> skip_ws_bounded(std::string_view bytes, std::size_t pos, std::size_t limit) {
  std::size_t n = 0;
  while (pos < bytes.size() && is_pdf_whitespace(static_cast<unsigned char>(bytes[pos]))) {
    // Exactly `limit` bytes of white space pass; one more gives nothing.
    if (++n > limit) return std::nullopt;
    ++pos;
  }
  return pos;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Exactly `width` digits at `pos`.
std::optional<std::uint64_t> fixed_digits(std::string_view bytes, std::size_t pos, std::size_t width) {
  if (pos + width > bytes.size()) return std::nullopt;
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) {
    if (!is_digit(bytes[pos + i])) return std::nullopt;
    // Cannot overflow at the widths used: ten digits fit 64 bits, and the five of a generation fit
    // 32.
    v = v * 10 + static_cast<std::uint64_t>(bytes[pos + i] - '0');
  }
  return v;
}

// One 19-, 20- or 21-byte entry line at `pos`; the position after it.
std::optional<std::size_t> read_entry(std::string_view bytes, std::size_t pos, TableEntry& entry, bool& short_line) {
  // Fixed layout: offset in bytes 0 to 9, a space, generation in 11 to 15, a space, the kind at
  // 17, and the line end from 18 on.
  const auto offset = fixed_digits(bytes, pos, 10);
  if (!offset || pos + 10 >= bytes.size() || bytes[pos + 10] != ' ') return std::nullopt;
  const auto generation = fixed_digits(bytes, pos + 11, 5);
  if (!generation || pos + 16 >= bytes.size() || bytes[pos + 16] != ' ') return std::nullopt;
  if (pos + 17 >= bytes.size()) return std::nullopt;
  const char kind = bytes[pos + 17];
  if (kind != 'n' && kind != 'f') return std::nullopt;
  entry = {*offset, static_cast<std::uint32_t>(*generation), kind == 'n'};
  std::size_t at = pos + 18;
  const auto rest = bytes.substr(std::min(at, bytes.size()));
  short_line = false;
  // The longest line end is tried first. Taking " \r" out of " \r\n" would leave the '\n' in front
  // of the next entry, which would then fail to parse.
  if (rest.substr(0, 3) == " \r\n") return at + 3;
  if (rest.substr(0, 2) == " \r" || rest.substr(0, 2) == " \n" || rest.substr(0, 2) == "\r\n") return at + 2;
  // A lone '\r' or '\n' makes a 19-byte line, as in "0000000017 00000 n\n". This is what marks a
  // table for rewriting.
  if (!rest.empty() && (rest[0] == '\r' || rest[0] == '\n')) {
    short_line = true;
    return at + 1;
  }
  return std::nullopt;
}

// Parses the section at `offset`; `entry_budget` bounds the entries read so a
// forged count cannot grow memory past what the chain may hold anyway.
std::optional<XrefSection> parse_section(std::string_view bytes, std::uint64_t offset, std::uint64_t entry_budget) {
  if (offset >= bytes.size()) return std::nullopt;
  auto pos = skip_ws_bounded(bytes, static_cast<std::size_t>(offset), kWindow);
  if (!pos || !starts_with_at(bytes, *pos, "xref")) return std::nullopt;
  std::size_t at = skip_ws(bytes, *pos + 4);
  XrefSection section;
  while (!starts_with_at(bytes, at, "trailer")) {
    if (section.subsections.size() >= kMaxSubsections) return std::nullopt;
    const auto first = parse_uint_at(bytes, at);
    // The position after the number has to lie inside the input, because the byte there is read
    // next.
    if (!first || first->second >= bytes.size()) return std::nullopt;
    at = first->second;
    if (!is_pdf_whitespace(static_cast<unsigned char>(bytes[at]))) return std::nullopt;
    at = skip_ws(bytes, at);
    const auto count = parse_uint_at(bytes, at);
    if (!count) return std::nullopt;
    at = skip_ws(bytes, count->second);
    Subsection sub;
    sub.first = first->first;
    // Only the reservation is capped; a larger count still reads on, with the vector growing as
    // entries really turn up.
    sub.entries.reserve(static_cast<std::size_t>(std::min(count->first, kMaxReservedEntries)));
    for (std::uint64_t i = 0; i < count->first; ++i) {
      // Tested before each entry, so a section never holds more than the budget left by the newer
      // sections.
      if (section.entry_count >= entry_budget) return std::nullopt;
      TableEntry entry;
      bool short_line = false;
      const auto next = read_entry(bytes, at, entry, short_line);
      if (!next) return std::nullopt;
      section.short_lines = section.short_lines || short_line;
      sub.entries.push_back(entry);
      ++section.entry_count;
      at = *next;
    }
    section.subsections.push_back(std::move(sub));
    at = skip_ws(bytes, at);
  }
  // Steps over the seven letters of "trailer" to the dictionary.
  at = skip_ws(bytes, at + 7);
  const auto extent = dict_extent(bytes, at);
  if (!extent) return std::nullopt;
  section.trailer = bytes.substr(extent->first, extent->second - extent->first);
  // A section that also names a cross-reference stream fails here, since only classic tables are
  // parsed and rewritten.
  if (find_dict_key(section.trailer, "/XRefStm")) return std::nullopt;
  // No /Prev ends the chain at this section, while one that is no number or points past the input
  // fails the section.
  if (const auto prev_at = find_dict_key(section.trailer, "/Prev")) {
    const auto prev = parse_uint_at(section.trailer, *prev_at);
    if (!prev || prev->first >= bytes.size()) return std::nullopt;
    section.prev = prev->first;
  }
  return section;
}

// A digit run of 1 to kWindow bytes at `pos`: its end, or why not.
enum class Run { Ok, Absent, TooLong };
Run digit_run(std::string_view bytes, std::size_t pos, std::size_t& end) {
  end = pos;
  while (end < bytes.size() && is_digit(bytes[end])) {
    if (end - pos >= kWindow) return Run::TooLong;
    ++end;
  }
  return end == pos ? Run::Absent : Run::Ok;
}

// Stop ends the repair without a result. Garbage, when found at the chain's first offset, lets
// repair_xref look for an earlier startxref.
enum class Failure { Stop, Garbage };

// What stands at an offset whose section did not parse: a table or a
// cross-reference stream (stop) or something else (garbage).
Failure classify_failure(std::string_view bytes, std::uint64_t offset) {
  if (offset >= bytes.size()) return Failure::Garbage;
  const auto pos = skip_ws_bounded(bytes, static_cast<std::size_t>(offset), kWindow);
  // With more white space than the window allows, what follows stays undecided, and that counts as
  // Stop.
  if (!pos) return Failure::Stop;
  if (starts_with_at(bytes, *pos, "xref")) return Failure::Stop;
  std::size_t end = 0;
  switch (digit_run(bytes, *pos, end)) {
    case Run::TooLong: return Failure::Stop;
    case Run::Absent: return Failure::Garbage;
    case Run::Ok: break;
  }
  if (!parse_uint_at(bytes, *pos)) return Failure::Garbage;
  std::size_t ws_end = end;
  while (ws_end < bytes.size() && is_pdf_whitespace(static_cast<unsigned char>(bytes[ws_end]))) {
    if (ws_end - end >= kWindow) return Failure::Stop;
    ++ws_end;
  }
  if (ws_end == end) return Failure::Garbage;
  std::size_t gen_end = 0;
  switch (digit_run(bytes, ws_end, gen_end)) {
    case Run::TooLong: return Failure::Stop;
    case Run::Absent: return Failure::Garbage;
    case Run::Ok: break;
  }
  const auto gen = parse_uint_at(bytes, ws_end);
  if (!gen || gen->first > 0xFFFFFFFFull) return Failure::Garbage;
  const auto obj_at = skip_ws_bounded(bytes, gen_end, kWindow);
  if (!obj_at) return Failure::Stop;
  // "12 0 obj" at the offset may be the object of a cross-reference stream, so it stops the
  // search. The object itself is not looked into.
  return starts_with_at(bytes, *obj_at, "obj") ? Failure::Stop : Failure::Garbage;
}

// `garbage_at_first` is set only when not even the first section was read; a chain that breaks
// later leaves it false.
struct WalkResult {
  std::optional<std::vector<XrefSection>> chain;
  bool garbage_at_first = false;
};

// Collects the sections newest first by following /Prev, and gives either the complete chain or
// none at all.
WalkResult walk_chain(std::string_view bytes, std::uint64_t start) {
  std::vector<XrefSection> chain;
  std::unordered_set<std::uint64_t> visited;
  std::uint64_t entries_left = kMaxEntries;
  std::uint64_t offset = start;
  for (;;) {
    // An offset met twice is a loop. The empty result has no chain and no garbage flag, so the
    // repair is given up.
    if (!visited.insert(offset).second) return {};
    auto section = parse_section(bytes, offset, entries_left);
    if (!section) {
      const bool garbage = classify_failure(bytes, offset) == Failure::Garbage;
      return {std::nullopt, garbage && chain.empty()};
    }
    // Keeps the unsigned subtraction below from wrapping around.
    if (section->entry_count > entries_left) return {};
    entries_left -= section->entry_count;
    const auto prev = section->prev;
    chain.push_back(std::move(*section));
    if (!prev) return {std::move(chain), false};
    // Tested after the return for a finished chain, so one of exactly kMaxSections sections is
    // still accepted.
    if (chain.size() >= kMaxSections) return {};
    offset = *prev;
  }
}

// The startxref keyword at `pos` qualifies: white space after it, only spaces
// and tabs before it on its line, and an offset inside the file.
std::optional<std::uint64_t> startxref_value(std::string_view bytes, std::size_t pos, std::size_t end_pos) {
  const std::size_t after = pos + 9;
  if (after >= bytes.size() || !is_pdf_whitespace(static_cast<unsigned char>(bytes[after]))) return std::nullopt;
  // Walks back to the line start. A keyword after other text, such as "% startxref", is turned
  // down.
  for (std::size_t i = pos; i > 0; --i) {
    const char c = bytes[i - 1];
    if (c == '\n' || c == '\r') break;
    if (c != ' ' && c != '\t') return std::nullopt;
  }
  const auto number = parse_uint_at(bytes, skip_ws(bytes, after));
  // The number has to end no later than `end_pos`, the last "%%EOF" or the end of the input.
  if (!number || number->second > end_pos || number->first >= bytes.size()) return std::nullopt;
  return number->first;
}

// Copies the trailer with only the digits of /Prev exchanged: with an older table at 5230, "/Prev
// 116 /Size 9" becomes "/Prev 5230 /Size 9".
void replace_prev(std::string& out, std::string_view trailer, std::size_t older_position) {
  const auto at = find_dict_key(trailer, "/Prev");
  if (!at) {
    out.append(trailer);
    return;
  }
  std::size_t end = *at;
  while (end < trailer.size() && is_digit(trailer[end])) ++end;
  out.append(trailer.substr(0, *at));
  out.append(std::to_string(older_position));
  out.append(trailer.substr(end));
}

std::string write_repaired(std::string_view bytes, const std::vector<XrefSection>& chain) {
  std::uint64_t entries = 0;
  for (const auto& s : chain) entries += s.entry_count;
  std::string out;
  // A rewritten entry line takes 20 bytes: 10 + 1 + 5 + 1 + 1, then a space and a line feed. The
  // other 64 bytes are slack, and the string still grows if headers and trailers need more.
  out.reserve(bytes.size() + 20 * entries + 64);
  out.append(bytes);
  // The input stays as a prefix of the output, so the object offsets in the entries keep their
  // meaning. The line feed only puts "xref" on a line of its own.
  if (out.empty() || out.back() != '\n') out.push_back('\n');
  std::optional<std::size_t> older;
  // Oldest first, because each newer trailer needs the position its older neighbour was just
  // written at. Of two sections, the old one lands at P, the new one gets /Prev P, and startxref
  // names the new one.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const std::size_t position = out.size();
    out.append("xref\n");
    for (const auto& sub : it->subsections) {
      fmt::format_to(std::back_inserter(out), "{} {}\n", sub.first, sub.entries.size());
      // Written in place: a table can hold millions of lines.
      for (const auto& e : sub.entries)
        fmt::format_to(std::back_inserter(out), "{:010} {:05} {} \n", e.offset, e.generation, e.in_use ? 'n' : 'f');
    }
    out.append("trailer\n");
    // Unset only for the oldest section, whose trailer has no /Prev and is copied as it stands.
    if (older) {
      replace_prev(out, it->trailer, *older);
    } else {
      out.append(it->trailer);
    }
    out.push_back('\n');
    older = position;
  }
  out.append(fmt::format("\nstartxref\n{}\n%%EOF\n", older.value_or(0)));
  return out;
}

}  // namespace

// White space counts as well, so a name or number token ends at whatever this accepts.
bool is_delimiter(unsigned char b) {
  switch (b) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return true;
    default:
      return is_pdf_whitespace(b);
  }
}

// Loops because a comment may be followed by more white space and further comments.
std::size_t skip_ws_and_comments(std::string_view bytes, std::size_t pos) {
  for (;;) {
    pos = skip_ws(bytes, pos);
    if (pos >= bytes.size() || bytes[pos] != '%') return pos;
    while (pos < bytes.size() && bytes[pos] != '\n' && bytes[pos] != '\r') ++pos;
    if (pos < bytes.size()) ++pos;
  }
}

// `pos` must stand on the opening parenthesis, so that the depth is 1 before any closing one is
// met. For "(a(b)\))" the depth goes 1, 2, 1, the escaped parenthesis is skipped, and the last one
// gives the end, 8.
std::pair<bool, std::size_t> skip_literal_string(std::string_view bytes, std::size_t pos) {
  std::size_t depth = 0;
  for (std::size_t i = pos; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\\') {
      ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return {true, i + 1};
    }
  }
  return {false, bytes.size()};
}

// Gives the start and the position just past the matching ">>". Comments and strings are stepped
// over whole, so a ">>" inside them does not close the dictionary.
std::optional<std::pair<std::size_t, std::size_t>> dict_extent(std::string_view bytes, std::size_t pos) {
  if (!starts_with_at(bytes, pos, "<<")) return std::nullopt;
  std::size_t depth = 0;
  std::size_t i = pos;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == '%') {
      while (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r') ++i;
      if (i >= bytes.size()) return std::nullopt;
      ++i;
    } else if (c == '(') {
      const auto [found, end] = skip_literal_string(bytes, i);
      if (!found) return std::nullopt;
      i = end;
    } else if (c == '<' && i + 1 < bytes.size() && bytes[i + 1] == '<') {
      ++depth;
      i += 2;
    } else if (c == '<') {
      // A hex string is skipped up to its own '>'. In "<AB>>>" the first '>' ends the string and
      // the other two close the dictionary.
      const auto close = bytes.find('>', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      i = close + 1;
    } else if (c == '>' && i + 1 < bytes.size() && bytes[i + 1] == '>') {
      i += 2;
      // The depth is at least 1 here, since the check at the top made sure the scan begins with
      // "<<".
      if (--depth == 0) return std::pair{pos, i};
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

// Steps over one value and gives the position after it, or false when none can be read. Only
// arrays recurse and use up depth; nested dictionaries go through dict_extent, which counts levels
// in a loop.
std::pair<bool, std::size_t> skip_value(std::string_view bytes, std::size_t pos, int depth) {
  if (depth > kMaxValueDepth || pos >= bytes.size()) return {false, pos};
  const auto token_end = [&](std::size_t from) {
    while (from < bytes.size() && !is_delimiter(static_cast<unsigned char>(bytes[from]))) ++from;
    return from;
  };
  switch (bytes[pos]) {
    case '/':
      return {true, token_end(pos + 1)};
    case '[': {
      std::size_t at = pos + 1;
      for (;;) {
        at = skip_ws_and_comments(bytes, at);
        if (at >= bytes.size()) return {false, at};
        if (bytes[at] == ']') return {true, at + 1};
        const auto [ok, end] = skip_value(bytes, at, depth + 1);
        if (!ok) return {false, end};
        at = end;
      }
    }
    case '<': {
      if (starts_with_at(bytes, pos, "<<")) {
        const auto extent = dict_extent(bytes, pos);
        if (!extent) return {false, pos};
        return {true, extent->second};
      }
      const auto close = bytes.find('>', pos + 1);
      if (close == std::string_view::npos) return {false, pos};
      return {true, close + 1};
    }
    case '(':
      return skip_literal_string(bytes, pos);
    case '>': case ']': case '{': case '}': case '%': case ')':
      return {false, pos};
    default:
      break;
  }
  const std::size_t end = token_end(pos);
  // An empty token, as when `pos` stands on white space, is refused; accepting it would hand
  // callers a position that never advances.
  if (end == pos) return {false, pos};
  const auto all_digits = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (!is_digit(bytes[i])) return false;
    return to > from;
  };
  // Looks ahead for a reference, so "12 0 R" is one value. In "[1 2 3]" the third token is no R,
  // and only the 1 is taken.
  if (all_digits(pos, end)) {
    const std::size_t second = skip_ws_and_comments(bytes, end);
    const std::size_t second_end = token_end(second);
    if (all_digits(second, second_end)) {
      const std::size_t r = skip_ws_and_comments(bytes, second_end);
      if (r < bytes.size() && bytes[r] == 'R' &&
          (r + 1 >= bytes.size() || is_delimiter(static_cast<unsigned char>(bytes[r + 1]))))
        return {true, r + 1};
    }
  }
  return {true, end};
}

// Looks at the dictionary's own keys only, as every other value is skipped whole, so a /Prev
// inside a nested dictionary is not found. `key` includes its slash, and the result is where the
// value starts.
std::optional<std::size_t> find_dict_key(std::string_view dict, std::string_view key) {
  if (!starts_with_at(dict, 0, "<<")) return std::nullopt;
  std::size_t at = 2;
  for (;;) {
    at = skip_ws_and_comments(dict, at);
    // The closing ">>" ends up here too, so an absent key and a malformed dictionary give the same
    // answer.
    if (at >= dict.size() || dict[at] != '/') return std::nullopt;
    std::size_t name_end = at + 1;
    while (name_end < dict.size() && !is_delimiter(static_cast<unsigned char>(dict[name_end]))) ++name_end;
    const auto name = dict.substr(at, name_end - at);
    const std::size_t value = skip_ws_and_comments(dict, name_end);
    if (name == key) return value;
    const auto [ok, end] = skip_value(dict, value, 0);
    if (!ok) return std::nullopt;
    at = end;
  }
}

// Scans backwards from the last "%%EOF" for a usable startxref, walks its chain, and writes a new
// copy only if some section has short lines. Nothing is returned both when the tables need no
// change and when they cannot be followed.
std::optional<std::string> repair_xref(std::string_view bytes) {
  const auto eof = bytes.rfind("%%EOF");
  const std::size_t end_pos = eof == std::string_view::npos ? bytes.size() : eof;
  // The keyword has nine letters, so this is the last place where it can end before `end_pos`.
  std::size_t pos = end_pos >= 9 ? end_pos - 9 : 0;
  for (;;) {
    if (starts_with_at(bytes, pos, "startxref")) {
      if (const auto start = startxref_value(bytes, pos, end_pos)) {
        auto walk = walk_chain(bytes, *start);
        if (walk.chain) {
          // One short line anywhere has the whole chain rewritten, because the /Prev links of the
          // copies must point at one another.
          for (const auto& s : *walk.chain)
            if (s.short_lines) return write_repaired(bytes, *walk.chain);
          return std::nullopt;
        }
        // Only an offset that points at something else entirely sends the search on to an earlier
        // startxref; other failures end it.
        if (!walk.garbage_at_first) return std::nullopt;
      }
    }
    // Tested before the decrement, as the unsigned position would wrap below zero.
    if (pos == 0) return std::nullopt;
    --pos;
  }
}

}  // namespace folioscan::intake::xref_repair
