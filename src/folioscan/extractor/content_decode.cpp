// The content lexer: the operator-counting walk and the tokenizer that builds
// operations with their operand values.
#include "folioscan/extractor/content_decode.h"

#include <charconv>
#include <limits>
#include <utility>

#include "folioscan/common/content_bytes.h"

namespace folioscan::extractor::content_decode {
namespace {

bool is_delimiter(unsigned char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}' || c == '/' || c == '%';
}
bool is_letter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_keyword_byte(unsigned char c) { return is_letter(c) || c == '\'' || c == '"' || c == '*'; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool starts_number(unsigned char c) { return c == '+' || c == '-' || c == '.' || is_digit(c); }
bool is_literal_keyword(std::string_view k) { return k == "true" || k == "false" || k == "null"; }

std::size_t skip_comment(std::string_view b, std::size_t pos) {
  while (pos < b.size() && b[pos] != '\n' && b[pos] != '\r') ++pos;
  return pos;
}
std::size_t skip_literal_string(std::string_view b, std::size_t pos) {
  int depth = 1;
  ++pos;
  while (pos < b.size()) {
    char c = b[pos++];
    if (c == '\\') {
      if (pos < b.size()) ++pos;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return pos;
    }
  }
  return pos;
}
std::size_t skip_hex_string(std::string_view b, std::size_t pos) {
  while (pos < b.size() && b[pos] != '>') ++pos;
  return pos < b.size() ? pos + 1 : pos;
}
std::size_t skip_name(std::string_view b, std::size_t pos) {
  ++pos;
  while (pos < b.size()) {
    auto c = static_cast<unsigned char>(b[pos]);
    if (common::is_content_white_space(c) || is_delimiter(c)) break;
    ++pos;
  }
  return pos;
}
std::size_t skip_keyword(std::string_view b, std::size_t pos) {
  while (pos < b.size() && is_keyword_byte(static_cast<unsigned char>(b[pos]))) ++pos;
  return pos;
}

// Where inline image data ends: after the first "EI" that stands between white
// space on both sides, or (the tokenizer only) at the end of the bytes. npos
// when there is none.
std::size_t find_image_end(std::string_view b, std::size_t from, bool accept_end) {
  for (std::size_t i = from; i + 3 <= b.size(); ++i) {
    if (!common::is_content_white_space(static_cast<unsigned char>(b[i])) || b[i + 1] != 'E' || b[i + 2] != 'I') continue;
    if (i + 3 == b.size()) {
      if (accept_end) return b.size();
      continue;
    }
    if (common::is_content_white_space(static_cast<unsigned char>(b[i + 3]))) return i + 3;
  }
  return std::string_view::npos;
}

}  // namespace

std::size_t skip_number(std::string_view b, std::size_t pos) {
  std::size_t start = pos;
  if (pos < b.size() && (b[pos] == '+' || b[pos] == '-')) ++pos;
  while (pos < b.size() && is_digit(static_cast<unsigned char>(b[pos]))) ++pos;
  if (pos < b.size() && b[pos] == '.') {
    ++pos;
    while (pos < b.size() && is_digit(static_cast<unsigned char>(b[pos]))) ++pos;
  }
  if (pos == start + 1 && (b[start] == '+' || b[start] == '-')) return pos;
  return pos > start ? pos : start + 1;
}

std::size_t skip_inline_image(std::string_view b, std::size_t pos) {
  while (pos < b.size() && common::is_content_white_space(static_cast<unsigned char>(b[pos]))) ++pos;
  std::size_t end = find_image_end(b, pos, false);
  return end == std::string_view::npos ? pos : end;
}

std::uint64_t count_operations(std::string_view b, std::uint64_t stop_after) {
  const std::uint64_t stop_mark =
      stop_after == std::numeric_limits<std::uint64_t>::max() ? stop_after : stop_after + 1;
  std::uint64_t count = 0;
  std::size_t pos = 0;
  while (pos < b.size() && count < stop_mark) {
    while (pos < b.size() && common::is_content_white_space(static_cast<unsigned char>(b[pos]))) ++pos;
    if (pos >= b.size()) break;
    auto c = static_cast<unsigned char>(b[pos]);
    if (c == '%') {
      pos = skip_comment(b, pos);
    } else if (c == '(') {
      pos = skip_literal_string(b, pos);
    } else if (c == '<') {
      pos = (pos + 1 < b.size() && b[pos + 1] == '<') ? pos + 2 : skip_hex_string(b, pos + 1);
    } else if (c == '>') {
      pos += (pos + 1 < b.size() && b[pos + 1] == '>') ? 2 : 1;
    } else if (c == '/') {
      pos = skip_name(b, pos);
    } else if (starts_number(c)) {
      pos = skip_number(b, pos);
    } else if (is_keyword_byte(c)) {
      std::size_t end = skip_keyword(b, pos);
      std::string_view word = b.substr(pos, end - pos);
      pos = end;
      if (is_literal_keyword(word)) continue;
      ++count;
      if (word == "BI" && (pos == b.size() || common::is_content_white_space(static_cast<unsigned char>(b[pos]))))
        pos = skip_inline_image(b, pos);
    } else {
      ++pos;  // brackets, braces and stray bytes
    }
  }
  return count;
}

namespace {

// Builds operations from the bytes. Every malformed construct is read past:
// strings run to the end, stray closers are dropped, an operator closes
// whatever arrays and dictionaries are still open before it.
class Tokenizer {
 public:
  // `operations` is what the counting walk found, so the list is allocated once.
  Tokenizer(std::string_view b, std::uint64_t operations) : b_(b) {
    ops_.reserve(static_cast<std::size_t>(operations));
  }

  std::vector<ContentOperation> run() {
    while (pos_ < b_.size()) step();
    if (inline_image_) finish_inline_image();
    return std::move(ops_);
  }

  bool values_dropped() const { return dropped_; }

 private:
  struct Frame {
    ContentObject obj;
    std::optional<std::string> key;  // dictionaries: a key waiting for its value
  };

  void step() {
    auto c = static_cast<unsigned char>(b_[pos_]);
    if (common::is_content_white_space(c)) {
      ++pos_;
    } else if (c == '%') {
      pos_ = skip_comment(b_, pos_);  // white space, wherever it stands
    } else if (c == '(') {
      push_value(read_literal_string());
    } else if (c == '<') {
      if (pos_ + 1 < b_.size() && b_[pos_ + 1] == '<') {
        pos_ += 2;
        open(ContentKind::Dictionary);
      } else {
        push_value(read_hex_string());
      }
    } else if (c == '>') {
      if (pos_ + 1 < b_.size() && b_[pos_ + 1] == '>') {
        pos_ += 2;
        close(ContentKind::Dictionary);
      } else {
        ++pos_;
      }
    } else if (c == '[') {
      ++pos_;
      open(ContentKind::Array);
    } else if (c == ']') {
      ++pos_;
      close(ContentKind::Array);
    } else if (c == '/') {
      push_value(read_name());
    } else if (starts_number(c)) {
      push_value(read_number());
    } else if (is_keyword_byte(c)) {
      std::size_t end = skip_keyword(b_, pos_);
      // "d0" and "d1" are operators of their own, not "d" and a number.
      if (end - pos_ == 1 && b_[pos_] == 'd' && end < b_.size() && (b_[end] == '0' || b_[end] == '1') &&
          (end + 1 == b_.size() || common::is_content_white_space(static_cast<unsigned char>(b_[end + 1])) ||
           is_delimiter(static_cast<unsigned char>(b_[end + 1]))))
        ++end;
      std::string_view word = b_.substr(pos_, end - pos_);
      pos_ = end;
      keyword(word);
    } else {
      ++pos_;
    }
  }

  void keyword(std::string_view word) {
    if (word == "true" || word == "false") {
      push_value(ContentObject::make_bool(word == "true"));
      return;
    }
    if (word == "null") {
      push_value(ContentObject{});
      return;
    }
    if (inline_image_) {
      if (word == "ID") {
        skip_image_data();
        finish_inline_image();
        return;
      }
      finish_inline_image();  // a dictionary broken off by an operator
    }
    close_all();
    if (word == "BI") {
      clear_operands();
      inline_image_ = true;
      open(ContentKind::Dictionary);
      return;
    }
    emit(std::string(word));
  }

  void clear_operands() {
    operands_.clear();
    tail_.clear();
    tail_start_ = 0;
    held_ = 0;
  }

  void emit(std::string op) {
    // The operands move into a list of their exact size; the gathering list
    // keeps its room for the next operator.
    std::vector<ContentObject> operands;
    operands.reserve(operands_.size() + tail_.size());
    for (auto& v : operands_) operands.push_back(std::move(v));
    // The tail ring from its oldest entry on.
    for (std::size_t k = 0; k < tail_.size(); ++k) operands.push_back(std::move(tail_[(tail_start_ + k) % tail_.size()]));
    tail_.clear();
    tail_start_ = 0;
    ops_.push_back(ContentOperation{std::move(op), std::move(operands)});
    operands_.clear();
    stream_values_ += held_;
    held_ = 0;
  }

  void skip_image_data() {
    // One white-space byte separates "ID" from the data.
    if (pos_ < b_.size() && common::is_content_white_space(static_cast<unsigned char>(b_[pos_]))) ++pos_;
    std::size_t end = pos_ == 0 ? std::string_view::npos : find_image_end(b_, pos_ - 1, true);
    pos_ = end == std::string_view::npos ? b_.size() : end;
  }

  void finish_inline_image() {
    inline_image_ = false;
    // The image dictionary is the bottom frame; inner ones close into it.
    while (frames_.size() > 1) pop_frame();
    ContentObject dict;
    dict.kind = ContentKind::Dictionary;
    if (!frames_.empty()) {
      dict = std::move(frames_.back().obj);
      frames_.clear();
    }
    skipped_depth_ = 0;
    clear_operands();
    held_ = value_count(dict);
    operands_.push_back(std::move(dict));
    emit("BI");
  }

  void open(ContentKind kind) {
    if (skipped_depth_ > 0 || frames_.size() >= kMaxOperandNesting || !admit()) {
      ++skipped_depth_;
      return;
    }
    Frame f;
    f.obj.kind = kind;
    frames_.push_back(std::move(f));
  }

  void close(ContentKind kind) {
    if (skipped_depth_ > 0) {
      --skipped_depth_;
      return;
    }
    if (frames_.empty() || frames_.back().obj.kind != kind) return;  // stray closer
    if (inline_image_ && frames_.size() == 1) return;  // the image dictionary ends at ID
    pop_frame();
  }

  void pop_frame() {
    ContentObject done = std::move(frames_.back().obj);
    frames_.pop_back();
    push_value(std::move(done), false);
  }

  void close_all() {
    skipped_depth_ = 0;
    while (!frames_.empty()) pop_frame();
  }

  // A value with everything nested in it.
  static std::size_t value_count(const ContentObject& v) {
    std::size_t n = 1;
    for (const auto& item : v.items) n += value_count(item);
    return n;
  }

  // Takes one value into what the coming operator holds, unless a bound refuses it.
  bool admit() {
    if (held_ >= kMaxPendingValues || stream_values_ + held_ >= kMaxStreamValues) {
      dropped_ = true;
      return false;
    }
    ++held_;
    return true;
  }

  // `counted`: false for a finished array or dictionary, admitted when it opened.
  void push_value(ContentObject v, bool counted = true) {
    if (skipped_depth_ > 0) return;
    if (counted && !admit()) return;
    if (frames_.empty()) {
      // The first operands in order, then a ring of the newest: the oldest of those
      // drops out once it is full.
      if (operands_.size() < kKeptOperandsAtEachEnd) {
        operands_.push_back(std::move(v));
      } else if (tail_.size() < kKeptOperandsAtEachEnd) {
        tail_.push_back(std::move(v));
      } else {
        ContentObject& oldest = tail_[tail_start_];
        held_ -= value_count(oldest);
        oldest = std::move(v);
        tail_start_ = (tail_start_ + 1) % tail_.size();
      }
      return;
    }
    Frame& f = frames_.back();
    if (f.obj.kind == ContentKind::Array) {
      f.obj.items.push_back(std::move(v));
      return;
    }
    if (!f.key) {
      if (v.kind == ContentKind::Name) {
        f.key = std::move(v.bytes);
      } else {
        held_ -= value_count(v);  // no key, dropped
      }
      return;
    }
    f.obj.keys.push_back(std::move(*f.key));
    f.obj.items.push_back(std::move(v));
    f.key.reset();
  }

  ContentObject read_literal_string() {
    std::string out;
    int depth = 1;
    ++pos_;
    while (pos_ < b_.size()) {
      char c = b_[pos_++];
      if (c == '\\') {
        if (pos_ >= b_.size()) break;
        char e = b_[pos_++];
        switch (e) {
          case 'n': out += '\n'; break;
          case 'r': out += '\r'; break;
          case 't': out += '\t'; break;
          case 'b': out += '\b'; break;
          case 'f': out += '\f'; break;
          case '\r':  // a backslash before an end of line continues the string
            if (pos_ < b_.size() && b_[pos_] == '\n') ++pos_;
            break;
          case '\n': break;
          default:
            if (e >= '0' && e <= '7') {
              int v = e - '0';
              for (int k = 0; k < 2 && pos_ < b_.size() && b_[pos_] >= '0' && b_[pos_] <= '7'; ++k)
                v = v * 8 + (b_[pos_++] - '0');
              out += static_cast<char>(v & 0xFF);
            } else {
              out += e;
            }
        }
      } else if (c == '(') {
        ++depth;
        out += c;
      } else if (c == ')') {
        if (--depth == 0) break;
        out += c;
      } else if (c == '\r') {
        // An end of line inside a string reads as one line feed.
        out += '\n';
        if (pos_ < b_.size() && b_[pos_] == '\n') ++pos_;
      } else {
        out += c;
      }
    }
    return ContentObject::make_string(std::move(out), false);
  }

  ContentObject read_hex_string() {
    std::string out;
    int high = -1;
    ++pos_;
    while (pos_ < b_.size()) {
      auto c = static_cast<unsigned char>(b_[pos_++]);
      if (c == '>') break;
      int v = common::hex_digit_value(c);
      if (v < 0) continue;  // white space and junk between digits
      if (high < 0) {
        high = v;
      } else {
        out += static_cast<char>(high * 16 + v);
        high = -1;
      }
    }
    if (high >= 0) out += static_cast<char>(high * 16);
    return ContentObject::make_string(std::move(out), true);
  }

  ContentObject read_name() {
    std::string out;
    ++pos_;
    while (pos_ < b_.size()) {
      auto c = static_cast<unsigned char>(b_[pos_]);
      if (common::is_content_white_space(c) || is_delimiter(c)) break;
      if (c == '#' && pos_ + 2 < b_.size() && common::hex_digit_value(b_[pos_ + 1]) >= 0 &&
          common::hex_digit_value(b_[pos_ + 2]) >= 0) {
        out += static_cast<char>(common::hex_digit_value(b_[pos_ + 1]) * 16 + common::hex_digit_value(b_[pos_ + 2]));
        pos_ += 3;
        continue;
      }
      out += static_cast<char>(c);
      ++pos_;
    }
    return ContentObject::make_name(std::move(out));
  }

  ContentObject read_number() {
    std::size_t end = skip_number(b_, pos_);
    std::string_view text = b_.substr(pos_, end - pos_);
    pos_ = end;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
      negative = text[0] == '-';
      text.remove_prefix(1);
    }
    if (text.empty() || text == ".") return ContentObject::make_integer(0);  // a lone sign or dot
    if (text.find('.') == std::string_view::npos) {
      std::int64_t v = 0;
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec == std::errc() && p == text.data() + text.size())
        return ContentObject::make_integer(negative ? -v : v);
    }
    double d = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
    if (ec == std::errc::result_out_of_range) d = std::numeric_limits<double>::infinity();
    else if (ec != std::errc()) d = 0;
    (void)p;
    if (negative) d = -d;
    // Out of float range becomes an infinity, which the operators then refuse.
    if (d > std::numeric_limits<float>::max()) return ContentObject::make_real(std::numeric_limits<float>::infinity());
    if (d < -std::numeric_limits<float>::max())
      return ContentObject::make_real(-std::numeric_limits<float>::infinity());
    return ContentObject::make_real(static_cast<float>(d));
  }

  std::string_view b_;
  std::size_t pos_ = 0;
  std::vector<ContentOperation> ops_;
  std::vector<ContentObject> operands_;  // the first kKeptOperandsAtEachEnd
  std::vector<ContentObject> tail_;      // a ring of the newest kKeptOperandsAtEachEnd
  std::size_t tail_start_ = 0;           // the ring's oldest entry
  std::vector<Frame> frames_;
  std::size_t skipped_depth_ = 0;  // levels opened past the nesting cap
  std::size_t held_ = 0;           // values held for the coming operator
  std::size_t stream_values_ = 0;  // values handed to operations so far
  bool dropped_ = false;           // a value was refused by a bound
  bool inline_image_ = false;      // reading an inline image dictionary
};

}  // namespace

ContentDecodeResult decode_operations(std::string_view bytes, std::uint64_t max_operations) {
  ContentDecodeResult result;
  const std::uint64_t count = bytes.empty() ? 0 : count_operations(bytes, max_operations);
  if (count > max_operations) {
    result.status = ContentDecodeStatus::TooManyOperations;
    return result;
  }
  try {
    Tokenizer tokenizer(bytes, count);
    result.operations = tokenizer.run();
    result.values_dropped = tokenizer.values_dropped();
  } catch (const std::exception& e) {  // allocation failure on a huge stream
    result.status = ContentDecodeStatus::Failed;
    result.message = e.what();
  }
  return result;
}

}  // namespace folioscan::extractor::content_decode
