#include "folioscan/tables/format_escape.h"

#include <array>
#include <cstddef>

namespace folioscan::tables::format {
namespace {

struct ScriptTag {
  std::string_view open, close;
};
constexpr std::array<ScriptTag, 2> kScriptTags{{{"<sup>", "</sup>"}, {"<sub>", "</sub>"}}};
// A script inside a script is markup too; deeper ones are text.
constexpr int kMaxScriptDepth = 2;

void flatten(std::string& out, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += ' ';
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
}

// The text escaped piece by piece around its script tags: a tag with its
// closing tag stays as written, a lone one is text like any other.
// `end_char` is the character after the text: '\0' at the end of a cell or a
// line, the closing tag's "<" within a script.
void escape_around_scripts(std::string& out, std::string_view text, TextEscape escape, int depth, char end_char) {
  std::size_t pos = 0;
  auto plain = [&](std::size_t end) {
    if (end <= pos) return;
    const char before = out.empty() ? '\0' : out.back();
    const char after = end < text.size() ? text[end] : end_char;
    out += escape(text.substr(pos, end - pos), before, after);
    pos = end;
  };
  while (pos < text.size() && depth < kMaxScriptDepth) {
    std::size_t at = std::string_view::npos, close = std::string_view::npos;
    const ScriptTag* tag = nullptr;
    for (const auto& t : kScriptTags) {
      const std::size_t a = text.find(t.open, pos);
      if (a == std::string_view::npos || a >= at) continue;
      const std::size_t c = text.find(t.close, a + t.open.size());
      if (c == std::string_view::npos) continue;
      at = a;
      close = c;
      tag = &t;
    }
    if (tag == nullptr) break;
    plain(at);
    out += tag->open;
    escape_around_scripts(out, text.substr(at + tag->open.size(), close - at - tag->open.size()), escape, depth + 1,
                          '<');
    out += tag->close;
    pos = close + tag->close.size();
  }
  plain(text.size());
}

}  // namespace

void append_cell_text(std::string& out, std::string_view text, TextEscape escape) {
  std::string flat;
  flatten(flat, text);
  if (escape != nullptr) {
    // The escape has doubled every backslash before a pipe already.
    std::string escaped;
    escape_around_scripts(escaped, flat, escape, 0, '\0');
    for (const char c : escaped) {
      if (c == '|') out += '\\';
      out += c;
    }
    return;
  }
  for (std::size_t i = 0; i < flat.size(); ++i) {
    const char c = flat[i];
    if (c == '|') {
      out += "\\|";
    } else if (c == '\\') {
      std::size_t end = i;
      while (end < flat.size() && flat[end] == '\\') ++end;
      const bool before_pipe = end < flat.size() && flat[end] == '|';
      out.append((end - i) * (before_pipe ? 2 : 1), '\\');
      i = end - 1;
    } else {
      out += c;
    }
  }
}

void append_line_text(std::string& out, std::string_view text, TextEscape escape) {
  if (escape == nullptr) {
    flatten(out, text);
    return;
  }
  std::string flat;
  flatten(flat, text);
  std::string escaped;
  escape_around_scripts(escaped, flat, escape, 0, '\0');
  out += escaped;
}

}  // namespace folioscan::tables::format
