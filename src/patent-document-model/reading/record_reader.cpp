// The record readers: object and array forms driven by record descriptions,
// the scalar readers, enumerations and tagged values, over both sources.
//
// The two sources differ only where the documents' JSON rules differ: an
// array form with elements to spare is "trailing characters" in the text but
// an invalid length in buffered content; enumerations in the text take a name
// or a one-member object whose value is null, in buffered content also an
// empty object as the value and other wording for wrong shapes.
#include <limits>

#include "patent-document-model/reading/message_text.h"
#include "patent-document-model/reading/value_readers.h"

namespace patent_document_model::reading {
namespace {

// Names the next value for a type error, consuming it when it is a scalar.
template <class Src>
bool describe_next(Src& s, std::string& found, bool& consumed) {
  ValueKind kind;
  if (!s.peek(kind)) return false;
  consumed = true;
  switch (kind) {
    case ValueKind::kNull:
      found = kDescribeNull;
      return s.read_null();
    case ValueKind::kBoolean: {
      bool b = false;
      if (!s.read_bool(b)) return false;
      found = describe_bool(b);
      return true;
    }
    case ValueKind::kNumber: {
      Number n = Number::from_unsigned(0);
      if (!s.read_number(n)) return false;
      switch (n.kind()) {
        case Number::Kind::kUnsigned: found = describe_unsigned(n.unsigned_value()); break;
        case Number::Kind::kSigned: found = describe_signed(n.signed_value()); break;
        case Number::Kind::kFloat: found = describe_float(n.float_value()); break;
      }
      return true;
    }
    case ValueKind::kString: {
      std::string_view v;
      if (!s.read_string(v)) return false;
      found = describe_string(v);
      return true;
    }
    case ValueKind::kArray:
      consumed = false;
      found = kDescribeSequence;
      return true;
    case ValueKind::kObject:
      consumed = false;
      found = kDescribeMap;
      return true;
  }
  return true;
}

}  // namespace

template <class Src>
bool fail_invalid_type(Src& s, std::string_view expected) {
  std::string found;
  bool consumed = false;
  if (!describe_next(s, found, consumed)) return false;
  if (consumed) {
    s.fail(invalid_type(found, expected));
  } else {
    s.fail_next(invalid_type(found, expected));
  }
  return false;
}

namespace {

constexpr std::string_view kTagKey = "type";

// ---- record forms ----

template <class Src>
bool read_field(Src& s, const FieldDesc& field, void* out, const PathLink& link) {
  if constexpr (std::is_same_v<Src, TextSource>) {
    return field.read_text(s, out, link);
  } else {
    return field.read_content(s, out, link);
  }
}

// `after_tag`: the object is open and its first member, the tag of a tagged
// value, has been read; a second tag is refused here like any unknown key.
template <class Src>
bool read_record_object(Src& s, void* out, const RecordDesc& d, const PathLink& link, bool after_tag = false) {
  if (!after_tag && !s.begin_object()) return false;
  const std::vector<FieldDesc>& fields = d.fields();
  RecordDesc::FieldBits seen = {0, 0, 0};
  size_t hint = 0;
  while (true) {
    std::string_view key;
    bool done = false;
    // Fields tend to come in order: the one after the last is likely next.
    const base::json::KeyPattern& pattern = d.key_pattern(hint);
    std::string_view likely = pattern.name;
    bool read = false;
    if constexpr (std::is_same_v<Src, TextSource>) {
      read = s.next_key(key, done, pattern);
    } else {
      read = s.next_key(key, done, likely);
    }
    if (!read) {
      s.note_path(link.child_unknown_key());
      return false;
    }
    if (done) break;
    // The text source has tried the likely field already.
    int found = key.data() == likely.data() && !likely.empty() ? static_cast<int>(hint)
                : after_tag && key == kTagKey                  ? -1
                : std::is_same_v<Src, TextSource>              ? d.find(key)
                                                               : d.find(key, hint);
    if (found < 0) {
      s.fail(fields.empty() ? unknown_field_no_fields(key) : unknown_field(key, d.names_list()));
      s.note_path(link.child_key(key));
      return false;
    }
    size_t i = static_cast<size_t>(found);
    uint64_t bit = uint64_t{1} << (i % 64);
    if (seen[i / 64] & bit) {
      s.fail(duplicate_field(fields[i].name));
      return false;
    }
    seen[i / 64] |= bit;
    hint = i + 1;
    PathLink child = link.child_key(fields[i].name);
    if (!read_field(s, fields[i], out, child)) return false;
  }
  const RecordDesc::FieldBits& required = d.required();
  if (((required[0] & ~seen[0]) | (required[1] & ~seen[1]) | (required[2] & ~seen[2])) == 0) return true;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].presence == Presence::kRequired && !(seen[i / 64] & (uint64_t{1} << (i % 64)))) {
      s.fail(missing_field(fields[i].name));
      return false;
    }
  }
  return true;
}

template <class Src>
bool read_record_array(Src& s, void* out, const RecordDesc& d, const PathLink& link, bool after_tag = false) {
  if (!after_tag && !s.begin_array()) return false;
  const std::vector<FieldDesc>& fields = d.fields();
  for (size_t i = 0; i < fields.size(); ++i) {
    bool more = false;
    if (!s.next_element(more)) return false;
    if (!more) {
      // The array ended: later fields take their defaults up to the first
      // one that the array form requires.
      for (size_t j = i; j < fields.size(); ++j) {
        Presence p = fields[j].presence;
        if (p == Presence::kRequired || p == Presence::kArrayRequired) {
          s.fail(invalid_length(j, d.length_text()));
          return false;
        }
      }
      return true;
    }
    PathLink child = link.child_index(i);
    if (!read_field(s, fields[i], out, child)) return false;
  }
  return s.close_record_array(fields.size());
}

// ---- enumerations ----

bool read_enum_text(TextSource& s, const EnumDesc& d, size_t& index, const PathLink& link) {
  ValueKind kind;
  if (!s.peek(kind)) return false;
  if (kind == ValueKind::kString) {
    std::string_view name;
    if (!s.read_string(name)) return false;
    int i = d.find(name);
    if (i < 0) {
      s.fail(unknown_variant(name, d.names_list));
      return false;
    }
    index = static_cast<size_t>(i);
    return true;
  }
  if (kind != ValueKind::kObject) {
    s.fail_next("expected value");
    return false;
  }
  if (!s.begin_object()) return false;
  std::string_view name;
  bool done = false;
  if (!s.next_key(name, done)) return false;
  if (done) {
    s.fail("expected value");
    return false;
  }
  int i = d.find(name);
  if (i < 0) {
    s.fail(unknown_variant(name, d.names_list));
    return false;
  }
  PathLink variant = link.child_key(d.names[static_cast<size_t>(i)]);
  if (!s.peek(kind)) return false;
  if (kind != ValueKind::kNull) {
    fail_invalid_type(s, "unit");
    s.note_path(variant);
    return false;
  }
  if (!s.read_null() || !s.next_key(name, done)) return false;
  if (!done) {
    s.fail("expected value");
    return false;
  }
  index = static_cast<size_t>(i);
  return true;
}

bool read_enum_content(ContentSource& s, const EnumDesc& d, size_t& index) {
  const ContentNode& n = s.node_at(s.position());
  uint32_t name_at = s.position();
  if (n.kind == ValueKind::kObject) {
    if (n.count != 1) {
      s.fail(invalid_value(kDescribeMap, "map with a single key"));
      return false;
    }
    name_at = s.position() + 1;
  } else if (n.kind != ValueKind::kString) {
    return fail_invalid_type(s, "string or map");
  }
  std::string_view name = s.string_at(name_at);
  int i = d.find(name);
  if (i < 0) {
    s.fail(unknown_variant(name, d.names_list));
    return false;
  }
  if (n.kind == ValueKind::kObject) {
    const ContentNode& value = s.node_at(name_at + 1);
    bool unit = value.kind == ValueKind::kNull || (value.kind == ValueKind::kObject && value.count == 0);
    if (!unit) {
      s.seek(name_at + 1);
      return fail_invalid_type(s, "unit");
    }
  }
  s.seek(n.end);
  index = static_cast<size_t>(i);
  return true;
}

// ---- tagged values ----

template <class Src>
bool read_tag(Src& s, const UnionDesc& d, size_t& tag) {
  std::string_view name;
  if (!next_string(s, name, "variant identifier")) return false;
  int i = d.find(name);
  if (i < 0) {
    s.fail(unknown_variant(name, d.tags_list));
    return false;
  }
  tag = static_cast<size_t>(i);
  return true;
}

// From the text, the buffered way: the value is buffered (checking the tag
// as it comes, like any other member), then its record is read from the
// buffer. Failures in the record are placed where the text stands after the
// value and carry the path of the tagged value itself.
bool buffer_union_text(TextSource& s, Content& content, const UnionDesc& d, void* out, const PathLink& link,
                       ValueKind kind) {
  content.clear();
  ContentNode root;
  root.kind = kind;
  content.nodes.push_back(root);
  bool have_tag = false;
  size_t tag = 0;
  uint32_t count = 0;
  if (kind == ValueKind::kObject) {
    if (!s.begin_object()) return false;
    while (true) {
      std::string_view key;
      bool done = false;
      if (!s.next_key(key, done)) {
        s.note_path(link.child_unknown_key());
        return false;
      }
      if (done) break;
      if (key == kTagKey) {
        if (have_tag) {
          s.fail(duplicate_field(kTagKey));
          return false;
        }
        PathLink child = link.child_key(kTagKey);
        if (!read_tag(s, d, tag)) {
          s.note_path(child);
          return false;
        }
        have_tag = true;
        continue;
      }
      push_string(s, content, key);
      std::string copy;
      if (!s.is_stable(key)) {
        copy.assign(key);
        key = copy;
      }
      if (!buffer_value(s, content, link.child_key(key))) return false;
      ++count;
    }
    if (!have_tag) {
      s.fail(missing_field(kTagKey));
      return false;
    }
  } else {
    if (!s.begin_array()) return false;
    for (uint32_t i = 0;; ++i) {
      bool more = false;
      if (!s.next_element(more)) return false;
      if (!more) break;
      PathLink child = link.child_index(i);
      if (i == 0) {
        if (!read_tag(s, d, tag)) {
          s.note_path(child);
          return false;
        }
        have_tag = true;
        continue;
      }
      if (!buffer_value(s, content, child)) return false;
      ++count;
    }
    if (!have_tag) {
      s.fail(missing_field(kTagKey));
      return false;
    }
  }
  content.nodes[0].count = count;
  content.nodes[0].end = static_cast<uint32_t>(content.nodes.size());
  ContentSource buffered(content, s.error());
  if (!d.read_variant(buffered, tag, out)) {
    s.place();
    s.note_path(link);
    return false;
  }
  return true;
}

// The opening of a tagged value as compact text has it, `{"type":"name"`
// with a plain name: matched in place, the reader is moved past the name just
// as reading it token by token would leave it. Anything else (whitespace, an
// escape, another first key, an unknown name, no nesting level to spare)
// takes the token by token reading, which also reports the failures.
bool take_compact_tag(TextSource& s, const UnionDesc& d, const TextSource::Mark& start, size_t& tag) {
#if defined(__SSE2__)
  using base::json::pull_reader_detail::same_word;
  using base::json::pull_reader_detail::special_string_bytes;
  constexpr std::string_view kOpening = "{\"type\":\"";
  constexpr size_t kScanned = 16;  // bytes special_string_bytes looks at
  const char* p = start.at;
  std::string_view text = s.text();
  if (static_cast<size_t>(text.data() + text.size() - p) <= kOpening.size() + kScanned) return false;
  // The container takes a level, which must leave one as opening it does.
  if (start.remaining_depth <= 1) return false;
  static_assert(kOpening.size() == 1 + sizeof(uint64_t));
  if (!same_word<uint64_t>(p + 1, kOpening.data() + 1)) return false;
  const char* name = p + kOpening.size();
  unsigned special = special_string_bytes(name);
  if (special == 0) return false;
  auto length = static_cast<size_t>(__builtin_ctz(special));
  if (name[length] != '"') return false;
  int i = d.find(std::string_view(name, length));
  if (i < 0) return false;
  s.resume(TextSource::Mark{name + length + 1, start.remaining_depth - 1, false});
  tag = static_cast<size_t>(i);
  return true;
#else
  (void)s, (void)d, (void)start, (void)tag;
  return false;
#endif
}

enum class Streamed { kRead, kFailed, kTagNotFirst };

// From the text, the direct way, for a value whose tag comes first (as
// writers put it): the record is read straight from the text.
Streamed stream_union_text(TextSource& s, const UnionDesc& d, void* out, const PathLink& link, ValueKind kind,
                           const TextSource::Mark& start) {
  bool object_form = kind == ValueKind::kObject;
  size_t tag = 0;
  if (!object_form || !take_compact_tag(s, d, start, tag)) {
    if (object_form) {
      if (!s.begin_object()) return Streamed::kFailed;
      std::string_view key;
      bool done = false;
      if (!s.next_key(key, done, kTagKey)) return Streamed::kFailed;
      if (done || key != kTagKey) return Streamed::kTagNotFirst;
    } else {
      if (!s.begin_array()) return Streamed::kFailed;
      bool more = false;
      if (!s.next_element(more)) return Streamed::kFailed;
      if (!more) return Streamed::kTagNotFirst;
    }
    if (!read_tag(s, d, tag)) return Streamed::kFailed;
  }
  const UnionRecord& r = d.records[tag];
  void* record = r.prepare(out);
  bool read = object_form ? read_record_object(s, record, *r.desc, link, true)
                          : read_record_array(s, record, *r.desc, link, true);
  return read ? Streamed::kRead : Streamed::kFailed;
}

// A tagged value from the text. The direct reading gives the same value as
// the buffered one whenever it succeeds; the two differ in what they report
// for a faulty value (the buffered reading checks the whole value before its
// record and places record failures after it), so on any failure the
// outermost tagged value being read directly is read again the buffered way
// and that failure is the one reported. Reading again happens once per
// document at most, as the first failure ends the read.
bool read_union_text(TextSource& s, Content& content, const UnionDesc& d, void* out, const PathLink& link) {
  ValueKind kind;
  if (!s.peek(kind)) return false;
  if (kind != ValueKind::kObject && kind != ValueKind::kArray) return fail_invalid_type(s, d.expected);
  bool outermost = s.streamed_depth() == 0;
  TextSource::Mark start = s.mark();
  s.enter_streamed();
  Streamed streamed = stream_union_text(s, d, out, link, kind, start);
  s.leave_streamed();
  if (streamed == Streamed::kRead) return true;
  if (streamed == Streamed::kFailed && !outermost) return false;
  s.rewind(start);
  return buffer_union_text(s, content, d, out, link, kind);
}

// From buffered content (a tagged value inside another one's record): find
// the tag the way the text reader meets it, then read the record without it.
bool read_union_content(ContentSource& s, const UnionDesc& d, void* out) {
  uint32_t at = s.position();
  const ContentNode& n = s.node_at(at);
  if (n.kind != ValueKind::kObject && n.kind != ValueKind::kArray) return fail_invalid_type(s, d.expected);
  bool have_tag = false;
  size_t tag = 0;
  uint32_t tag_entry = 0;
  if (n.kind == ValueKind::kObject) {
    uint32_t p = at + 1;
    for (uint32_t e = 0; e < n.count; ++e) {
      std::string_view key = s.string_at(p);
      uint32_t value_at = p + 1;
      if (key == kTagKey) {
        if (have_tag) {
          s.fail(duplicate_field(kTagKey));
          return false;
        }
        s.seek(value_at);
        if (!read_tag(s, d, tag)) return false;
        have_tag = true;
        tag_entry = e;
      }
      p = s.node_at(value_at).end;
    }
  } else if (n.count > 0) {
    s.seek(at + 1);
    if (!read_tag(s, d, tag)) return false;
    have_tag = true;
    tag_entry = 0;
  }
  if (!have_tag) {
    s.fail(missing_field(kTagKey));
    return false;
  }
  s.seek(at);
  s.skip_on_enter(tag_entry);
  return d.read_variant(s, tag, out);
}

}  // namespace

template <class Src>
bool read_record(Src& s, void* out, const RecordDesc& d, const PathLink& link) {
  ValueKind kind;
  if (!s.peek(kind)) return false;
  if (kind == ValueKind::kObject) return read_record_object(s, out, d, link);
  if (kind == ValueKind::kArray) return read_record_array(s, out, d, link);
  return fail_invalid_type(s, d.expected());
}

template <>
bool read_enum(TextSource& s, const EnumDesc& d, size_t& index, const PathLink& link) {
  return read_enum_text(s, d, index, link);
}

template <>
bool read_enum(ContentSource& s, const EnumDesc& d, size_t& index, const PathLink&) {
  return read_enum_content(s, d, index);
}

template <>
bool read_union(TextSource& s, const UnionDesc& d, void* out, const PathLink& link) {
  return read_union_text(s, s.content(), d, out, link);
}

template <>
bool read_union(ContentSource& s, const UnionDesc& d, void* out, const PathLink&) {
  return read_union_content(s, d, out);
}

#define PDM_INSTANTIATE(Src)                                                              \
  template bool fail_invalid_type(Src&, std::string_view);                                \
  template bool read_record(Src&, void*, const RecordDesc&, const PathLink&);

PDM_INSTANTIATE(TextSource)
PDM_INSTANTIATE(ContentSource)

}  // namespace patent_document_model::reading
