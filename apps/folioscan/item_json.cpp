// The item line writer.
#include "item_json.h"

#include <charconv>
#include <cmath>

#include "base/json/json_writer.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::cli {

// Whole values come out without a decimal point and large ones may use an exponent: 12.0f is
// written as 12 and 100000.0f as 1e+05. The reader takes both, since it asks only for a JSON
// number.
void append_float(std::string& out, float v) {
  // JSON has no literal for NaN or infinity; to_chars would write nan or inf, which a parser
  // refuses.
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  // to_chars adds no terminating zero, so the end pointer it returns is what bounds the text.
  out.append(buf, r.ptr);
}

template <typename Int>
void append_int(std::string& out, Int v) {
  // The longest 64-bit value takes 20 characters with its sign, so 24 bytes are enough for the
  // integer types used here.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Texts from a PDF are not always UTF-8: those are written with replacement characters.
void append_string(std::string& out, std::string_view s) {
  // Marks where the string begins, so that whatever a failed first attempt appended is cut off
  // before the second one writes.
  const std::size_t start = out.size();
  if (base::json::append_json_string(s, out).ok()) return;
  out.resize(start);
  (void)base::json::append_json_string(fonts::text::lossy_utf8(s), out);
}

namespace {

// Puts the comma first, so the object must already hold a member; append_item_line therefore
// writes mcid by hand. The name is not escaped and has to be valid inside JSON quotes as it
// stands.
void key(std::string& out, const char* k) {
  out += ",\"";
  out += k;
  out += "\":";
}

// The components go out as decimal numbers, for example [255,0,128]. The reader's colour accepts
// only an array of three.
void append_rgb(std::string& out, const std::optional<common::Rgb>& c) {
  if (!c) {
    out += "null";
    return;
  }
  out += '[';
  append_int(out, (*c)[0]);
  out += ',';
  append_int(out, (*c)[1]);
  out += ',';
  append_int(out, (*c)[2]);
  out += ']';
}

// These names must stay in step with kind_of in the reader, which throws on a name it doesn't
// know.
const char* kind_name(common::TextItemKind k) {
  switch (k) {
    case common::TextItemKind::Text: return "Text";
    case common::TextItemKind::Image: return "Image";
    case common::TextItemKind::Link: return "Link";
    case common::TextItemKind::FormField: return "FormField";
  }
  return "Text";
}

const char* boolean(bool b) { return b ? "true" : "false"; }

}  // namespace

// The reader recognises an item line by its kind member, so that key must be present here and
// absent from the other line types.
void append_item_line(std::string& out, const common::TextItem& t) {
  out += "{\"mcid\":";
  if (t.mcid) append_int(out, *t.mcid);
  else out += "null";
  key(out, "text");
  append_string(out, t.text);
  key(out, "font");
  append_string(out, t.font);
  key(out, "font_resource");
  append_string(out, t.font_resource);
  key(out, "kind");
  out += '"';
  out += kind_name(t.kind);
  out += '"';
  if (t.kind == common::TextItemKind::Link) {
    key(out, "uri");
    append_string(out, t.uri);
  }
  key(out, "font_weight");
  if (t.font_weight) append_int(out, *t.font_weight);
  else out += "null";
  key(out, "fill_color");
  append_rgb(out, t.fill_color);
  key(out, "stroke_color");
  append_rgb(out, t.stroke_color);
  // The first pair is spelled out because its type is the one the bare braces after it are
  // converted to.
  for (auto [name, v] : {std::pair{"x", t.x}, {"y", t.y}, {"width", t.width}, {"height", t.height},
                         {"rotation", t.rotation}, {"font_size", t.font_size}}) {
    key(out, name);
    append_float(out, v);
  }
  key(out, "page");
  append_int(out, t.page);
  key(out, "rise");
  append_float(out, t.rise);
  key(out, "render_mode");
  // Null is kept apart from mode 0: on null the reader leaves the field at its default.
  if (t.render_mode) append_int(out, static_cast<unsigned>(*t.render_mode));
  else out += "null";
  for (auto [name, v] : {std::pair{"measured_width", t.measured_width}, {"symbols_remapped", t.symbols_remapped},
                         {"bold", t.bold}, {"italic", t.italic}, {"underline", t.underline},
                         {"strikethrough", t.strikethrough}}) {
    key(out, name);
    out += boolean(v);
  }
  key(out, "monospace");
  append_int(out, static_cast<unsigned>(t.monospace));
  key(out, "bold_evidence");
  append_int(out, static_cast<unsigned>(t.bold_evidence));
  out += "}\n";
}

// The pointers are dereferenced unchecked, so none may be null. An empty list still gives a line,
// with "rects":[].
void append_rects_line(std::string& out, std::uint32_t page, const std::vector<const common::PageRect*>& rects) {
  out += "{\"page\":";
  append_int(out, page);
  out += ",\"rects\":[";
  for (std::size_t i = 0; i < rects.size(); ++i) {
    if (i) out += ',';
    const auto& r = *rects[i];
    out += '[';
    // The order x, y, width, height is what add_rects relies on, as it reads the numbers by
    // position.
    append_float(out, r.x), out += ',', append_float(out, r.y), out += ',';
    append_float(out, r.width), out += ',', append_float(out, r.height);
    out += ']';
  }
  out += "]}\n";
}

// Each segment is written as its two end points, [x1,y1,x2,y2], not as a corner and a size like
// the rectangles.
void append_lines_line(std::string& out, std::uint32_t page, const std::vector<const common::PageLine*>& lines) {
  out += "{\"page\":";
  append_int(out, page);
  out += ",\"lines\":[";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) out += ',';
    const auto& l = *lines[i];
    out += '[';
    append_float(out, l.x1), out += ',', append_float(out, l.y1), out += ',';
    append_float(out, l.x2), out += ',', append_float(out, l.y2);
    out += ']';
  }
  out += "]}\n";
}

void append_glyph_totals_line(std::string& out, std::string_view name, const std::array<std::uint32_t, 3>& counts) {
  out += "{\"glyph_records\":";
  append_string(out, name);
  out += ",\"counts\":[";
  append_int(out, counts[0]), out += ',', append_int(out, counts[1]), out += ',', append_int(out, counts[2]);
  out += "]}\n";
}

}  // namespace folioscan::cli
