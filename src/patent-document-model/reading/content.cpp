// Buffering of tagged values and reading them back.
#include "patent-document-model/reading/content.h"

#include "patent-document-model/reading/message_text.h"

namespace patent_document_model::reading {

// Copies JSON values into a flat node array and plays them back to the record readers.
// buffer_value writes a container's node before its children and fills in count and end once they
// are read. ContentSource then walks the finished nodes by pos_, with one Frame per open
// container, and uses end to jump over a whole subtree. For {"a":[1,2]} in an empty Content the
// nodes are object, key, array, 1 and 2, with end 5, 2, 5, 4 and 5.
void push_string(TextSource& text, Content& content, std::string_view s) {
  ContentNode n;
  n.kind = ValueKind::kString;
  n.length = static_cast<uint32_t>(s.size());
  if (text.is_stable(s)) {
    n.data = s.data();
  } else {
    n.in_arena = true;
    // Kept as an offset because the arena may move as it grows, which would leave a pointer into
    // it dangling.
    n.offset = content.arena.size();
    content.arena.append(s);
  }
  n.end = static_cast<uint32_t>(content.nodes.size() + 1);
  content.nodes.push_back(n);
}

bool buffer_value(TextSource& text, Content& content, const PathLink& link) {
  ValueKind kind;
  if (!text.peek(kind)) {
    text.note_path(link);
    return false;
  }
  ContentNode n;
  n.kind = kind;
  bool ok = true;
  switch (kind) {
    case ValueKind::kNull: ok = text.read_null(); break;
    case ValueKind::kBoolean: ok = text.read_bool(n.boolean); break;
    case ValueKind::kNumber: ok = text.read_number(n.number); break;
    case ValueKind::kString: {
      std::string_view s;
      if (!text.read_string(s)) {
        ok = false;
        break;
      }
      push_string(text, content, s);
      return true;
    }
    case ValueKind::kArray: {
      if (!text.begin_array()) {
        ok = false;
        break;
      }
      // Kept as an index because pushing the children can reallocate nodes; count and end are set
      // through it afterwards.
      size_t at = content.nodes.size();
      content.nodes.push_back(n);
      uint32_t count = 0;
      while (true) {
        bool more = false;
        if (!text.next_element(more)) {
          text.note_path(link);
          return false;
        }
        if (!more) break;
        PathLink child = link.child_index(count);
        if (!buffer_value(text, content, child)) return false;
        ++count;
      }
      content.nodes[at].count = count;
      content.nodes[at].end = static_cast<uint32_t>(content.nodes.size());
      return true;
    }
    case ValueKind::kObject: {
      if (!text.begin_object()) {
        ok = false;
        break;
      }
      size_t at = content.nodes.size();
      content.nodes.push_back(n);
      uint32_t count = 0;
      while (true) {
        std::string_view key;
        bool done = false;
        if (!text.next_key(key, done)) {
          text.note_path(link.child_unknown_key());
          return false;
        }
        if (done) break;
        push_string(text, content, key);
        // The key view may be overwritten by keys inside the value; the path
        // needs a copy unless the key is part of the document text.
        std::string copy;
        if (!text.is_stable(key)) {
          copy.assign(key);
          key = copy;
        }
        PathLink child = link.child_key(key);
        if (!buffer_value(text, content, child)) return false;
        ++count;
      }
      content.nodes[at].count = count;
      content.nodes[at].end = static_cast<uint32_t>(content.nodes.size());
      return true;
    }
  }
  if (!ok) {
    text.note_path(link);
    return false;
  }
  n.end = static_cast<uint32_t>(content.nodes.size() + 1);
  content.nodes.push_back(n);
  return true;
}

// Opens a frame and steps to the first child. The pending skip is taken over and cleared here, so
// containers nested inside do not inherit it.
bool ContentSource::enter() {
  const ContentNode& n = node();
  Frame f{n.count, 0, pending_skip_, n.end, n.kind == ValueKind::kObject};
  pending_skip_ = kNoSkip;
  // The left-out entry is not counted: with 3 entries and skip 1, remaining starts at 2 and
  // entries 0 and 2 are handed out.
  if (f.skip != kNoSkip && f.remaining > 0) --f.remaining;
  ++pos_;
  frames_[depth_++] = f;
  return true;
}

void ContentSource::skip_entry_if_due(Frame& f) {
  if (f.index != f.skip) return;
  // Leave out this entry: for objects the key and its value, for arrays the element.
  if (f.object) ++pos_;
  // pos_ is on the value or element by now, and its end passes everything nested in it.
  pos_ = content_.nodes[pos_].end;
  ++f.index;
  f.skip = kNoSkip;
}

// Leaves pos_ on the value, which the caller must consume before asking again, since the next key
// is taken from wherever pos_ stands. The skip is handled before remaining is tested, so it also
// works for the last entry.
bool ContentSource::next_entry(std::string_view& key, bool& done) {
  Frame& f = frames_[depth_ - 1];
  skip_entry_if_due(f);
  if (f.remaining == 0) {
    pos_ = f.end;
    --depth_;
    done = true;
    return true;
  }
  done = false;
  key = content_.string_at(node());
  ++pos_;
  --f.remaining;
  ++f.index;
  return true;
}

bool ContentSource::next_element(bool& more) {
  Frame& f = frames_[depth_ - 1];
  skip_entry_if_due(f);
  if (f.remaining == 0) {
    pos_ = f.end;
    --depth_;
    more = false;
    return true;
  }
  more = true;
  --f.remaining;
  ++f.index;
  return true;
}

// Ends a record read from an array once its fields are filled, popping the frame even on failure.
// Leftover elements are an error: 4 fields read with 2 remaining reports length 6 where 4 were
// expected. An element left out by enter() is not part of remaining.
bool ContentSource::close_record_array(size_t fields_read) {
  Frame f = frames_[depth_ - 1];
  --depth_;
  pos_ = f.end;
  if (f.remaining == 0) return true;
  fail(invalid_length(fields_read + f.remaining, elements_in_sequence(fields_read)));
  return false;
}

}  // namespace patent_document_model::reading
