// The two overlong-numeral repairs and the byte scanning they share. All
// searches run on masked bytes, so numerals, brackets and keys inside strings
// and comments are never seen. Nothing here fails loudly: anything it does not
// recognise is skipped.
#include "folioscan/intake/overlong_numerals.h"

#include <algorithm>
#include <map>
#include <set>

#include "folioscan/intake/byte_scan.h"
#include "folioscan/intake/overlong_numeral_objects.h"

namespace folioscan::intake::overlong_numerals {
namespace {

using intake::is_pdf_whitespace;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool ws(char c) { return is_pdf_whitespace(static_cast<unsigned char>(c)); }
bool regular(char c) { return is_regular_byte(static_cast<unsigned char>(c)); }

// Outside the signed 64-bit range, from the digits and the sign alone.
bool is_overlong(std::string_view digits, bool negative) {
  // Leading zeros would spoil the comparison by length. The last digit is kept even when it is
  // zero, so "000" becomes "0".
  std::size_t i = 0;
  while (i + 1 < digits.size() && digits[i] == '0') ++i;
  digits.remove_prefix(i);
  constexpr std::string_view kMax = "9223372036854775807";
  constexpr std::string_view kMinMagnitude = "9223372036854775808";
  const std::string_view limit = negative ? kMinMagnitude : kMax;
  // At equal length, comparing the strings equals comparing the numbers. 9223372036854775808 is
  // overlong without a sign but fits with a minus.
  if (digits.size() != limit.size()) return digits.size() > limit.size();
  return digits > limit;
}

// Digits an overlong numeral has at least: 64 bits hold every shorter one.
constexpr std::size_t kOverlongDigits = 19;

// A run of `length` digits starting at `start` holds the byte `length` - 1
// on: when that byte is no digit, no run starts before the byte after it.
// The file is read a few bytes in a run's length, most of it never.
bool has_digit_run(std::string_view bytes, std::size_t length) {
  if (length == 0) return true;
  std::size_t start = 0;
  // `start` never passes the end, as it is at most one beyond a byte that was read, so the
  // subtraction cannot wrap.
  while (length <= bytes.size() - start) {
    std::size_t last = start + length - 1;
    if (!is_digit(bytes[last])) {
      // For a length of 19 the first byte read is at 18. If it is no digit, the next one read is
      // at 37, and the bytes between are looked at only if that one is a digit.
      start = last + 1;
      continue;
    }
    // Back from the last byte to the first non-digit; a run starts after it.
    std::size_t k = last;
    while (k > start && is_digit(bytes[k - 1])) --k;
    if (k == start) return true;
    // The digits from k to `last` stay part of the next try. k is past `start` here, so the loop
    // moves on.
    start = k;
  }
  return false;
}

// A closed << ... >> from the first "<<" at or after `from`: its start and the
// position of its closing ">>".
std::optional<std::pair<std::size_t, std::size_t>> closed_dictionary(std::string_view masked, std::size_t from) {
  // Expects masked bytes, in which a string can no longer contribute a bracket pair. Nested
  // dictionaries are counted: in "<</A<</B 1>>>>" the result is 0 and 12, the second ">>", not the
  // inner one at 10.
  const auto open = masked.find("<<", from);
  if (open == std::string_view::npos) return std::nullopt;
  std::size_t depth = 0;
  for (std::size_t i = open; i + 1 < masked.size();) {
    if (masked[i] == '<' && masked[i + 1] == '<') {
      ++depth;
      i += 2;
    } else if (masked[i] == '>' && masked[i + 1] == '>') {
      if (--depth == 0) return std::pair{open, i};
      i += 2;
    } else {
      ++i;
    }
  }
  // A dictionary cut off by the window's end has no closing pair and yields nothing, so its object
  // is skipped.
  return std::nullopt;
}

// The end of the object window at `offset`: the next in-use offset, at most
// kMaxObjectWindow on, and the end of the file.
std::uint64_t window_end(std::string_view bytes, const std::vector<std::uint64_t>& offsets, std::uint64_t offset) {
  // The absolute offset is passed as the base with a zero entry, so the object number in the
  // resulting window means nothing here.
  const auto window = object_byte_window(offset, bytes.size(), offsets, {0, 0});
  return window ? window->end : bytes.size();
}

// State of one saturation run, shared by its two passes: the bytes read so far against the budget,
// and the patched copy. Numerals are overwritten at their own width, so a position in `bytes` is
// the same position in the copy.
struct FileScan {
  std::string_view bytes;
  const pdf::Document& doc;
  std::vector<std::uint64_t> offsets;  // in-use offsets, ascending
  std::uint64_t scanned = 0;
  bool exhausted = false;
  std::optional<SaturatedCopy> copy;

  std::optional<std::string_view> window(std::uint64_t offset) {
    if (offset >= bytes.size()) return std::nullopt;
    const std::uint64_t end = window_end(bytes, offsets, offset);
    // A window that would overrun the budget is refused whole and sets `exhausted`, which both
    // passes check before their next object. Overlapping windows are charged each time.
    if (scanned + (end - offset) > kMaxScannedBytes) {
      exhausted = true;
      return std::nullopt;
    }
    scanned += end - offset;
    return bytes.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(end - offset));
  }

  // `masked` is the object's window and the content positions count from its start. For an object
  // at 500 with array content at 30 and a numeral 4 bytes into it, the write goes to 534.
  void saturate_array(std::string_view masked, std::uint64_t object_offset, std::size_t content_start,
                      std::size_t content_end) {
    for (const auto& n : find_overlong_numerals(masked.substr(content_start, content_end - content_start))) {
      // The file is copied only when the first numeral is found, so `copy` stays empty when there
      // is nothing to patch.
      if (!copy) copy = SaturatedCopy{std::string(bytes), 0};
      saturate_numeral(copy->bytes, static_cast<std::size_t>(object_offset) + content_start + n.start, n.width,
                       n.negative);
      ++copy->count;
    }
  }
};

bool value_is_form(std::string_view masked, std::size_t value, std::size_t dict_end, const pdf::Document& doc) {
  // The name must end after "/Form", so "/FormX" is no match. A value that is not this name may
  // still be a reference, checked below.
  if (value + 5 <= dict_end && masked.substr(value, 5) == "/Form" &&
      (value + 5 >= masked.size() || !regular(masked[value + 5])))
    return true;
  const auto ref = parse_reference(masked, value, dict_end);
  return ref && subtype_ref_is_form(*ref, doc);
}

}  // namespace

// Regular bytes are those that are neither white space nor delimiters. Digits, signs and dots are
// among them, which is why the scanners here use this test to tell where a token ends.
bool is_regular_byte(unsigned char b) {
  switch (b) {
    case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
      return false;
    default:
      return !is_pdf_whitespace(b);
  }
}

// Blanks are written over the bytes without changing the length, so each position found in the
// masked text is valid in the original too.
std::string mask_strings_and_comments(std::string_view bytes) {
  std::string out(bytes);
  std::size_t i = 0;
  const auto blank = [&](std::size_t from, std::size_t to) { std::fill(out.begin() + from, out.begin() + to, ' '); };
  while (i < out.size()) {
    const char c = bytes[i];
    if (c == '%') {
      // The line break stays, so the tokens before and after the comment remain separate.
      std::size_t end = i;
      while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
      blank(i, end);
      i = end;
    } else if (c == '(') {
      std::size_t depth = 0, end = i;
      for (; end < bytes.size(); ++end) {
        // A backslash takes the next byte with it, so "\)" closes nothing, while plain nested
        // parentheses are counted: "(a(b)\)c)" is blanked as one string.
        if (bytes[end] == '\\') {
          ++end;
          continue;
        }
        if (bytes[end] == '(') ++depth;
        if (bytes[end] == ')' && --depth == 0) break;
      }
      // An unclosed string, or one ending in a backslash, runs `end` past the buffer; it is
      // clamped and blanked to the last byte.
      end = std::min(end + 1, bytes.size());
      blank(i, end);
      i = end;
    } else if (c == '<' && i + 1 < bytes.size() && bytes[i + 1] == '<') {
      // Both bytes are stepped over together, or the second "<" would be taken for the start of a
      // hex string and the dictionary blanked.
      i += 2;
    } else if (c == '<') {
      const auto close = bytes.find('>', i + 1);
      const std::size_t end = close == std::string_view::npos ? bytes.size() : close + 1;
      blank(i, end);
      i = end;
    } else {
      ++i;
    }
  }
  return out;
}

// Confirms that the window really starts with "number generation obj", since an offset may point
// elsewhere. The result is the masked window and the position just after "obj". The generation has
// to be digits but is not compared with anything.
std::optional<std::pair<std::string, std::size_t>> match_object_header(std::string_view window, std::uint32_t number) {
  std::string masked = mask_strings_and_comments(window);
  std::size_t i = 0;
  while (i < masked.size() && ws(masked[i])) ++i;
  const std::string expected = std::to_string(number);
  if (masked.compare(i, expected.size(), expected) != 0) return std::nullopt;
  i += expected.size();
  const std::size_t gap = i;
  while (i < masked.size() && ws(masked[i])) ++i;
  // White space must follow the number, so looking for 12 does not accept "120 0 obj".
  if (i == gap) return std::nullopt;
  const std::size_t digits = i;
  while (i < masked.size() && is_digit(masked[i])) ++i;
  if (i == digits) return std::nullopt;
  while (i < masked.size() && ws(masked[i])) ++i;
  if (masked.size() - i <= 2 || masked.compare(i, 3, "obj") != 0) return std::nullopt;
  return std::pair{std::move(masked), i + 3};
}

// Expects the masked inside of a dictionary, without its outer brackets, so depth 0 means its own
// entries. Keys are not told from values: in "/Kind /Subtype" the value matches as well.
std::optional<std::size_t> find_top_level_key(std::string_view bytes, std::string_view key) {
  std::size_t depth = 0;
  for (std::size_t i = 0; i < bytes.size();) {
    const char c = bytes[i];
    if (c == '<' && i + 1 < bytes.size() && bytes[i + 1] == '<') {
      ++depth;
      i += 2;
    } else if (c == '>' && i + 1 < bytes.size() && bytes[i + 1] == '>') {
      // A stray closing pair leaves the depth at 0 instead of wrapping it, and the search goes on.
      if (depth > 0) --depth;
      i += 2;
    } else if (c == '[') {
      ++depth;
      ++i;
    } else if (c == ']') {
      if (depth > 0) --depth;
      ++i;
    } else if (c == '/' && depth == 0 && bytes.compare(i + 1, key.size(), key) == 0 &&
               (i + 1 + key.size() >= bytes.size() || !regular(bytes[i + 1 + key.size()]))) {
      return i;
    } else {
      ++i;
    }
  }
  return std::nullopt;
}

// Takes the first "[" at or after `start`, not necessarily at it, and returns the content without
// the brackets: "[1 [2] 3]" gives 1 and 8. An array that does not close gives nullopt.
std::optional<std::pair<std::size_t, std::size_t>> array_extent(std::string_view bytes, std::size_t start) {
  const auto open = bytes.find('[', start);
  if (open == std::string_view::npos) return std::nullopt;
  std::size_t depth = 0;
  for (std::size_t i = open; i < bytes.size(); ++i) {
    if (bytes[i] == '[') ++depth;
    if (bytes[i] == ']' && --depth == 0) return std::pair{open + 1, i};
  }
  return std::nullopt;
}

// `start` must be on the first digit, as leading white space is not skipped. "12 0 R" gives object
// 12, generation 0; "12 0 Rx" gives nothing.
std::optional<pdf::ObjectId> parse_reference(std::string_view bytes, std::size_t start, std::size_t end) {
  end = std::min(end, bytes.size());
  const auto run = [&](std::size_t& i, std::uint64_t limit) -> std::optional<std::uint64_t> {
    const std::size_t from = i;
    std::uint64_t v = 0;
    while (i < end && is_digit(bytes[i])) {
      v = v * 10 + static_cast<std::uint64_t>(bytes[i] - '0');
      // Checked after every digit, so the 64-bit value cannot overflow however long the run is.
      if (v > limit) return std::nullopt;
      ++i;
    }
    if (i == from) return std::nullopt;
    return v;
  };
  std::size_t i = start;
  const auto number = run(i, 0xFFFFFFFFull);
  if (!number || i >= end || !ws(bytes[i])) return std::nullopt;
  while (i < end && ws(bytes[i])) ++i;
  const auto generation = run(i, 0xFFFFull);
  if (!generation) return std::nullopt;
  while (i < end && ws(bytes[i])) ++i;
  if (i >= end || bytes[i] != 'R') return std::nullopt;
  if (i + 1 < bytes.size() && regular(bytes[i + 1])) return std::nullopt;
  return pdf::ObjectId{static_cast<std::uint32_t>(*number), static_cast<std::uint16_t>(*generation)};
}

// Finds whole integers only, and returns positions relative to the view it was given. The width
// includes the sign, so the replacement covers the entire token.
std::vector<OverlongNumeral> find_overlong_numerals(std::string_view bytes) {
  std::vector<OverlongNumeral> out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    // A numeral can start only at the beginning or after white space or a delimiter, so the digits
    // in "/F12" are passed over.
    if (i > 0 && regular(bytes[i - 1])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    std::size_t j = i;
    bool negative = false;
    if (bytes[j] == '+' || bytes[j] == '-') {
      negative = bytes[j] == '-';
      ++j;
    }
    const std::size_t digits = j;
    while (j < bytes.size() && is_digit(bytes[j])) ++j;
    const std::size_t digits_end = j;
    bool real = false;
    if (j < bytes.size() && bytes[j] == '.') {
      real = true;
      ++j;
      while (j < bytes.size() && is_digit(bytes[j])) ++j;
    }
    if (digits_end == digits && !real) {
      ++i;  // not a numeral here
      continue;
    }
    // Reals such as "1.5" and tokens such as "12abc" are skipped up to j. The max guarantees at
    // least one byte of progress.
    if (real || digits_end == digits || (j < bytes.size() && regular(bytes[j]))) {
      i = std::max(j, start + 1);
      continue;
    }
    // An indirect reference "n g R" is skipped whole.
    if (bytes[start] != '+' && bytes[start] != '-') {
      std::size_t k = j;
      while (k < bytes.size() && ws(bytes[k])) ++k;
      if (k > j) {
        const std::size_t g = k;
        while (k < bytes.size() && is_digit(bytes[k])) ++k;
        if (k > g) {
          while (k < bytes.size() && ws(bytes[k])) ++k;
          if (k < bytes.size() && bytes[k] == 'R' && (k + 1 >= bytes.size() || !regular(bytes[k + 1]))) {
            i = k + 1;
            continue;
          }
        }
      }
    }
    if (is_overlong(bytes.substr(digits, digits_end - digits), negative))
      out.push_back({start, j - start, negative});
    i = j;
  }
  return out;
}

// Keeps the width, because a shift would put every later offset wrong. Twenty digits become
// "1000000" and 13 spaces. An overlong numeral has at least 19 digits, so the resize pads and does
// not cut.
void saturate_numeral(std::string& buffer, std::size_t position, std::size_t width, bool negative) {
  std::string text = negative ? "-1000000" : "1000000";
  text.resize(width, ' ');
  buffer.replace(position, width, text);
}

// The set makes the result ascending and free of duplicates, which
// recover_bbox_from_object_streams needs for its binary search.
std::vector<std::uint32_t> missing_bbox_targets(const pdf::Document& doc) {
  std::set<std::uint32_t> out;
  // Only a stream passes the filter.
  for (const auto id : doc.loaded_stream_ids()) {
    const auto object = doc.object(id);
    if (!object.ok()) continue;
    if (const auto n = filter_bbox_candidates(doc, object.value())) out.insert(*n);
  }
  return {out.begin(), out.end()};
}

namespace {

// Whether the dictionary or the first array after the header of some in-use
// object holds a run of kOverlongDigits digits: only numerals there are ever
// saturated, so without one no object needs reading. Stream data is neither,
// and a digit run in a compressed stream or an image is common; the windows
// are those of the scan, without its byte budget.
bool may_saturate(std::string_view bytes, const std::map<std::uint32_t, std::uint64_t>& in_use,
                  const std::vector<std::uint64_t>& offsets) {
  for (const auto& [number, offset] : in_use) {
    if (offset >= bytes.size()) continue;
    const std::string_view window = bytes.substr(offset, window_end(bytes, offsets, offset) - offset);
    // Masking only blanks bytes and cannot create a run of digits, so a window that fails here
    // need not be copied and masked.
    if (!has_digit_run(window, kOverlongDigits)) continue;
    const auto header = match_object_header(window, number);
    if (!header) continue;
    const std::string_view masked = header->first;
    const auto holds_run = [&](std::size_t from, std::size_t to) {
      return has_digit_run(masked.substr(from, to - from), kOverlongDigits);
    };
    // The dictionary covers a box written inside the form; the array below covers a box that is an
    // object of its own.
    if (const auto dict = closed_dictionary(masked, header->second); dict && holds_run(dict->first, dict->second))
      return true;
    if (const auto array = array_extent(masked, header->second); array && holds_run(array->first, array->second))
      return true;
  }
  return false;
}

}  // namespace

std::optional<SaturatedCopy> saturate_overlong_bbox_numerals(std::string_view bytes, const pdf::Document& doc) {
  // Without such a run of digits there is nothing to saturate, and no object
  // needs reading to find that out.
  if (!has_digit_run(bytes, kOverlongDigits)) return std::nullopt;
  std::map<std::uint32_t, std::uint64_t> in_use;  // number -> offset, ascending
  std::set<std::uint64_t> offset_set;
  const auto table = doc.xref_table();
  for (const auto& [id, entry] : table) {
    // Compressed objects have no place of their own in the file; recover_bbox_from_object_streams
    // deals with them.
    if (entry.type != pdf::XrefEntryType::Uncompressed || entry.offset < 0) continue;
    // When a number occurs under several generations, emplace keeps the first one met. All their
    // offsets still enter the set, as each marks where a window has to end.
    in_use.emplace(id.number, static_cast<std::uint64_t>(entry.offset));
    offset_set.insert(static_cast<std::uint64_t>(entry.offset));
  }
  const std::vector<std::uint64_t> offsets(offset_set.begin(), offset_set.end());
  if (!may_saturate(bytes, in_use, offsets)) return std::nullopt;
  // Numbers of the in-use objects that loaded under any generation; the
  // other objects are not read.
  std::set<std::uint32_t> loaded;
  for (const auto& [id, entry] : table)
    if (in_use.count(id.number) && doc.object(id).ok()) loaded.insert(id.number);
  FileScan scan{bytes, doc, offsets, 0, false, std::nullopt};
  std::set<std::uint32_t> remembered;
  // First pass, over the objects that did not load: find the forms among them, saturate a box
  // written inside the form, and remember the number of a box that is referenced.
  for (const auto& [number, offset] : in_use) {
    if (scan.exhausted) break;
    if (loaded.count(number) || offset >= bytes.size()) continue;
    const auto window = scan.window(offset);
    if (!window) continue;
    const auto header = match_object_header(*window, number);
    if (!header) continue;
    const std::string_view masked = header->first;
    const auto dict = closed_dictionary(masked, header->second);
    if (!dict) continue;
    // `body` starts behind the "<<", so positions found in it need `inside` added to be positions
    // in `masked`.
    const std::size_t inside = dict->first + 2;
    const std::string_view body = masked.substr(inside, dict->second - inside);
    bool form = false;
    // Goes on after a /Subtype whose value is not Form, as the match may itself have been a value.
    // Each match lies at depth 0, so the search can restart one byte later with a fresh depth.
    for (std::size_t from = 0; !form;) {
      const auto at = find_top_level_key(body.substr(from), "Subtype");
      if (!at) break;
      // The 8 is the length of "/Subtype", as the 5 further down is that of "/BBox".
      std::size_t value = inside + from + *at + 8;
      while (value < masked.size() && ws(masked[value])) ++value;
      form = value_is_form(masked, value, dict->second, doc);
      from += *at + 1;
    }
    if (!form) continue;
    const auto bbox = find_top_level_key(body, "BBox");
    if (!bbox) continue;
    std::size_t value = inside + *bbox + 5;
    while (value < masked.size() && ws(masked[value])) ++value;
    if (value < masked.size() && masked[value] == '[') {
      const auto array = array_extent(masked, value);
      // An array that closes only after the dictionary's end does not belong to this entry and is
      // left alone.
      if (array && array->second <= dict->second) scan.saturate_array(masked, offset, array->first, array->second);
    } else if (const auto ref = parse_reference(masked, value, dict->second)) {
      remembered.insert(ref->number);
    }
  }
  // Second pass, over the referenced boxes. Being a set, it visits a box shared by several forms
  // once. The byte budget carries over from the first pass.
  for (const auto number : remembered) {
    if (scan.exhausted) break;
    const auto entry = in_use.find(number);
    if (loaded.count(number) || entry == in_use.end() || entry->second >= bytes.size()) continue;
    const auto window = scan.window(entry->second);
    if (!window) continue;
    const auto header = match_object_header(*window, number);
    if (!header) continue;
    const auto array = array_extent(header->first, header->second);
    if (array) scan.saturate_array(header->first, entry->second, array->first, array->second);
  }
  // Empty when no numeral was replaced. If the budget ran out, the copy holds the replacements
  // made up to then.
  return std::move(scan.copy);
}

// Object streams are normally compressed, so their numerals cannot be overwritten in the file. The
// decoded data is patched and parsed instead, and the parsed boxes are put into the document.
std::size_t recover_bbox_from_object_streams(pdf::Document& doc) {
  const auto wanted = missing_bbox_targets(doc);
  if (wanted.empty()) return 0;
  std::set<std::uint32_t> containers;
  for (const auto number : wanted) {
    if (const auto c = lookup_integer_entry(doc, number)) containers.insert(*c);
  }
  // When the cross-reference data names no container for the missing boxes, every loaded stream of
  // type ObjStm is tried.
  if (containers.empty()) {
    for (const auto id : doc.loaded_stream_ids()) {
      const auto o = doc.object(id);
      if (o.ok() && o.value().is_stream()) {
        const auto type = o.value().get("Type");
        if (type && type->name_bytes() == "ObjStm") containers.insert(id.number);
      }
    }
  }
  std::uint64_t decoded_total = 0;
  std::size_t count = 0;
  // Held back until all containers are read, so the document does not change while its streams are
  // being looked up.
  std::vector<std::pair<std::uint32_t, pdf::Object>> recovered;
  for (const auto container : containers) {
    const auto stream = doc.object(pdf::ObjectId{container, 0});
    if (!stream.ok() || !stream.value().is_stream()) continue;
    const auto decoded = stream.value().stream_data(kObjectStreamCeiling);
    if (!decoded.ok()) continue;
    const std::string& data = decoded.value();
    // Ends the search instead of skipping one stream; boxes recovered from earlier containers are
    // still applied below.
    if (decoded_total + data.size() > kMaxDecodedBytes) break;
    decoded_total += data.size();
    const auto first_entry = stream.value().get("First");
    const auto first = first_entry ? first_entry->resolved().as_integer() : std::nullopt;
    // /First splits the decoded data into the number table and the objects, so it must lie within
    // the data for the view below to be valid.
    if (!first || *first < 0 || static_cast<std::uint64_t>(*first) > data.size()) continue;
    const std::string_view header(data.data(), static_cast<std::size_t>(*first));
    // Number/offset pairs; all tokens must be u32 numbers.
    std::vector<std::uint64_t> tokens;
    bool readable = true;
    for (std::size_t i = 0; i < header.size() && readable;) {
      while (i < header.size() && ws(header[i])) ++i;
      if (i >= header.size()) break;
      std::uint64_t v = 0;
      const std::size_t from = i;
      while (i < header.size() && is_digit(header[i]) && v <= 0xFFFFFFFFull) v = v * 10 + static_cast<std::uint64_t>(header[i++] - '0');
      // An empty token, a value above 32 bits or a stray byte makes the whole stream unreadable,
      // as the pairing of the remaining tokens could not be relied on.
      readable = i > from && v <= 0xFFFFFFFFull && (i >= header.size() || ws(header[i]));
      tokens.push_back(v);
    }
    if (!readable) continue;
    std::vector<std::uint64_t> absolute;
    std::map<std::uint32_t, std::uint32_t> offsets;  // last pair of a number counts
    // With /First 11 and the header "11 0 12 40 ", the objects start at 11 and 51, so object 11
    // has the window 11 to 51. An odd last token is ignored.
    for (std::size_t i = 0; i + 1 < tokens.size(); i += 2) {
      absolute.push_back(static_cast<std::uint64_t>(*first) + tokens[i + 1]);
      offsets[static_cast<std::uint32_t>(tokens[i])] = static_cast<std::uint32_t>(tokens[i + 1]);
    }
    // The header may list offsets in any order, but object_byte_window searches them as an
    // ascending list.
    std::sort(absolute.begin(), absolute.end());
    // Reading goes on from `data` while edits go to `patched`; both have the same length, so the
    // positions agree.
    std::string patched = data;
    std::size_t saturated = 0;
    for (const auto number : wanted) {
      const auto it = offsets.find(number);
      if (it == offsets.end()) continue;
      const auto window =
          object_byte_window(static_cast<std::uint64_t>(*first), data.size(), absolute, {number, it->second});
      if (!window) continue;
      const std::uint64_t start = window->start, end = window->end;
      const std::string masked =
          mask_strings_and_comments(std::string_view(data).substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
      const auto array = array_extent(masked, 0);
      if (!array) continue;
      for (const auto& n : find_overlong_numerals(std::string_view(masked).substr(array->first, array->second - array->first))) {
        saturate_numeral(patched, static_cast<std::size_t>(start) + array->first + n.start, n.width, n.negative);
        ++saturated;
      }
    }
    if (saturated == 0) continue;
    // The numerals kept their width, so /First and the offsets in the header still fit the patched
    // data.
    const auto parsed = doc.parse_object_stream(patched, static_cast<std::size_t>(*first));
    if (!parsed.ok()) continue;
    for (const auto& [number, object] : parsed.value())
      if (std::binary_search(wanted.begin(), wanted.end(), number)) recovered.emplace_back(number, object);
    // Counts numerals, not boxes: one array with two overlong values adds 2.
    count += saturated;
  }
  // Objects in object streams have generation 0 by the PDF standard, so the replacement goes under
  // that id.
  for (const auto& [number, object] : recovered) doc.replace_object(pdf::ObjectId{number, 0}, object);
  return count;
}

}  // namespace folioscan::intake::overlong_numerals
