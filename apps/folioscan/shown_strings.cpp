// The `fonts` subcommand's content scan: a small tokenizer over content
// streams that tracks the current font and reports every shown string. Forms
// are expanded with an explicit stack and a visited set.
#include "shown_strings.h"

#include <cctype>
#include <set>
#include <vector>

namespace folioscan::cli {
namespace {

enum class Tok { Number, String, Name, Op, ArrayOpen, ArrayClose, DictOpen, DictClose, End };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // string bytes, name without '/', operator word
};

// The six PDF white-space characters, including the zero byte; isspace would leave that out and
// add the vertical tab.
bool is_ws(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }
bool is_delim(char c) {
  return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
         c == '/' || c == '%';
}
int hexv(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits content bytes into tokens without building arrays or dictionaries; their brackets come
// out as separate tokens. It keeps only a view, so the bytes must outlive it.
class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  // Each call that finds a token moves past at least one byte, so a loop until End finishes on
  // malformed input too.
  Token next() {
    skip();
    if (p_ >= s_.size()) return {};
    char c = s_[p_];
    if (c == '(') return literal();
    if (c == '<') {
      if (p_ + 1 < s_.size() && s_[p_ + 1] == '<') {
        p_ += 2;
        return {Tok::DictOpen, {}};
      }
      return hex();
    }
    if (c == '>') {
      // A lone > is also consumed as a closing token, so a stray one can't hold the lexer in
      // place.
      p_ += (p_ + 1 < s_.size() && s_[p_ + 1] == '>') ? 2 : 1;
      return {Tok::DictClose, {}};
    }
    if (c == '[') return ++p_, Token{Tok::ArrayOpen, {}};
    if (c == ']') return ++p_, Token{Tok::ArrayClose, {}};
    if (c == '{' || c == '}' || c == ')') return ++p_, Token{Tok::Op, std::string(1, c)};
    if (c == '/') {
      std::size_t b = ++p_;
      while (p_ < s_.size() && !is_ws(s_[p_]) && !is_delim(s_[p_])) ++p_;
      return {Tok::Name, name_text(s_.substr(b, p_ - b))};
    }
    std::size_t b = p_;
    while (p_ < s_.size() && !is_ws(s_[p_]) && !is_delim(s_[p_])) ++p_;
    std::string w(s_.substr(b, p_ - b));
    // Only the first character decides, and the text is not converted: the scan needs numbers only
    // as operands to step over.
    bool num = !w.empty() && (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '-' || w[0] == '+' || w[0] == '.');
    return {num ? Tok::Number : Tok::Op, w};
  }

  // After "ID": skips the inline image data up to a delimited "EI".
  void skip_inline_image() {
    // Steps over the single white-space byte that separates ID from the data.
    if (p_ < s_.size()) ++p_;
    while (p_ + 1 < s_.size()) {
      if (s_[p_] == 'E' && s_[p_ + 1] == 'I' && (p_ == 0 || is_ws(s_[p_ - 1])) &&
          (p_ + 2 >= s_.size() || is_ws(s_[p_ + 2]) || is_delim(s_[p_ + 2]))) {
        p_ += 2;
        return;
      }
      ++p_;
    }
    // Without a closing EI the rest of the content is taken as image data.
    p_ = s_.size();
  }

 private:
  void skip() {
    while (p_ < s_.size()) {
      if (is_ws(s_[p_])) {
        ++p_;
      } else if (s_[p_] == '%') {
        while (p_ < s_.size() && s_[p_] != '\n' && s_[p_] != '\r') ++p_;
      } else {
        break;
      }
    }
  }
  static std::string name_text(std::string_view n) {
    std::string out;
    for (std::size_t i = 0; i < n.size(); ++i) {
      // Decodes #xx escapes, so A#20B becomes "A B" and matches the decoded resource key. A #
      // without two hex digits after it stays as it is.
      if (n[i] == '#' && i + 2 < n.size() && hexv(n[i + 1]) >= 0 && hexv(n[i + 2]) >= 0) {
        out.push_back(static_cast<char>(hexv(n[i + 1]) * 16 + hexv(n[i + 2])));
        i += 2;
      } else {
        out.push_back(n[i]);
      }
    }
    return out;
  }
  // Balanced inner parentheses belong to the string: (a(b)c) gives a(b)c. If the content ends
  // first, what was gathered so far is returned.
  Token literal() {
    ++p_;
    std::string out;
    int depth = 1;
    while (p_ < s_.size()) {
      char c = s_[p_++];
      if (c == '\\') {
        if (p_ >= s_.size()) break;
        char e = s_[p_++];
        switch (e) {
          case 'n': out.push_back('\n'); break;
          case 'r': out.push_back('\r'); break;
          case 't': out.push_back('\t'); break;
          case 'b': out.push_back('\b'); break;
          case 'f': out.push_back('\f'); break;
          case '\r':
            // A backslash before a line end continues the string and adds nothing; CR LF counts as
            // one line end.
            if (p_ < s_.size() && s_[p_] == '\n') ++p_;
            break;
          case '\n': break;
          default:
            if (e >= '0' && e <= '7') {
              int v = e - '0';
              // Takes up to three octal digits in all: \053 gives 5 * 8 + 3 = 43, a plus sign.
              // Values over 255 keep their low eight bits.
              for (int k = 0; k < 2 && p_ < s_.size() && s_[p_] >= '0' && s_[p_] <= '7'; ++k) v = v * 8 + (s_[p_++] - '0');
              out.push_back(static_cast<char>(v & 0xFF));
            } else {
              out.push_back(e);
            }
        }
        // Skips the depth count below, so an escaped parenthesis neither opens nor closes a level.
        continue;
      }
      if (c == '(') ++depth;
      if (c == ')' && --depth == 0) break;
      out.push_back(c);
    }
    return {Tok::String, out};
  }
  Token hex() {
    ++p_;
    std::string out;
    int hi = -1;
    while (p_ < s_.size() && s_[p_] != '>') {
      int v = hexv(s_[p_++]);
      // White space and other characters that are not hex digits are passed over without
      // disturbing a half-read pair.
      if (v < 0) continue;
      if (hi < 0) {
        hi = v;
      } else {
        out.push_back(static_cast<char>(hi * 16 + v));
        hi = -1;
      }
    }
    // An odd final digit is completed with 0, so <4E6> gives the bytes 4E 60.
    if (hi >= 0) out.push_back(static_cast<char>(hi * 16));
    if (p_ < s_.size()) ++p_;
    return {Tok::String, out};
  }

  std::string_view s_;
  std::size_t p_ = 0;
};

// Contents may be one stream or an array of them. Parts that are not streams or can't be decoded
// are left out, and the rest is still scanned.
std::string content_bytes(const pdf::Object& contents) {
  pdf::Object c = contents.resolved();
  std::string out;
  auto add = [&](const pdf::Object& s) {
    pdf::Object st = s.resolved();
    if (!st.is_stream()) return;
    auto d = st.stream_data();
    if (!d.ok()) return;
    out += *d;
    // Keeps the last token of one stream from running into the first of the next, as "q" and "BT"
    // would become "qBT".
    out += '\n';
  };
  if (c.is_array()) {
    for (const auto& s : c.items()) add(s);
  } else {
    add(c);
  }
  return out;
}

// Content travels with the resources its names are looked up in, since a form may bring its own.
struct Job {
  std::string content;
  pdf::Object resources;
};

}  // namespace

// Scans the page content first and then the forms it draws. The sink gets the resources, the name
// from the last Tf and the decoded string bytes; a string shown before any Tf comes with an empty
// font name.
void scan_page_shown_strings(const pdf::Document& doc, const pdf::Page& page, const ShownStringSink& sink) {
  auto res = doc.page_resources(page);
  pdf::Object resources;
  if (res.ok()) {
    // The page's own resources win; otherwise the first inherited dictionary is used.
    if (res->own) {
      resources = *res->own;
    } else if (!res->inherited_dicts.empty()) {
      resources = res->inherited_dicts.front();
    }
  }
  std::vector<Job> jobs;
  if (auto c = page.dict.get("Contents")) jobs.push_back({content_bytes(*c), resources});
  std::set<pdf::ObjectId> visited;
  std::size_t forms = 0;
  while (!jobs.empty()) {
    // Moved out of the stack so that the lexer's view and the resources stay valid while this job
    // is scanned.
    Job job = std::move(jobs.back());
    jobs.pop_back();
    Lexer lex(job.content);
    std::vector<Token> ops;
    std::string font;
    std::vector<Job> found;
    for (Token t = lex.next(); t.kind != Tok::End; t = lex.next()) {
      if (t.kind != Tok::Op) {
        // Operands come before their operator in a content stream, so they are collected until one
        // arrives.
        ops.push_back(std::move(t));
        continue;
      }
      const std::string& op = t.text;
      if (op == "Tf" && ops.size() >= 2 && ops[ops.size() - 2].kind == Tok::Name) {
        font = ops[ops.size() - 2].text;
      } else if ((op == "Tj" || op == "'" || op == "\"") && !ops.empty() && ops.back().kind == Tok::String) {
        sink(job.resources, font, ops.back().text);
      } else if (op == "TJ") {
        // The array was flattened into the operand list: [(Wo) -20 (rld)] TJ makes two calls, "Wo"
        // and "rld", and the spacing number is skipped.
        for (const auto& o : ops) {
          if (o.kind == Tok::String) sink(job.resources, font, o.text);
        }
      } else if (op == "ID") {
        lex.skip_inline_image();
      } else if (op == "Do" && !ops.empty() && ops.back().kind == Tok::Name) {
        auto xo = job.resources.get("XObject");
        if (xo) {
          auto ref = xo->resolved().get(ops.back().text);
          // An object is followed only on its first use on the page, which also ends forms that
          // draw themselves or each other. The counter rises for each newly seen reference, images
          // included.
          if (ref && ref->is_reference() && visited.insert(*ref->reference_id()).second &&
              ++forms <= kMaxFormsPerPage) {
            pdf::Object s = ref->resolved();
            auto st = s.stream_dict().get("Subtype");
            if (s.is_stream() && st && st->name_bytes() == "Form") {
              auto d = s.stream_data();
              // A form without a resource dictionary of its own uses that of the content drawing
              // it.
              pdf::Object form_res = job.resources;
              if (auto r = s.stream_dict().get("Resources")) {
                if (r->resolved().is_dictionary()) form_res = r->resolved();
              }
              if (d.ok()) found.push_back({std::move(d).value(), form_res});
            }
          }
        }
      }
      ops.clear();
    }
    // The stack hands out the last entry first, so pushing in reverse keeps drawing order. If the
    // page draws A and B, and A draws C, the scan runs page, A, C, B.
    for (auto it = found.rbegin(); it != found.rend(); ++it) jobs.push_back(std::move(*it));
  }
}

}  // namespace folioscan::cli
