// Link and form-field collectors.
#include "folioscan/extractor/annotations.h"

#include <cmath>
#include <set>

#include "folioscan/fonts/text_utils.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::extractor {
namespace {

// A reference is resolved before the type test, so callers can pass a direct object or a
// reference. Anything that is not a dictionary gives nullopt, and callers skip it instead of
// failing.
std::optional<pdf::Object> as_dict(const pdf::Object& o) {
  pdf::Object r = o.is_reference() ? o.resolved() : o;
  if (r.is_dictionary()) return r;
  return std::nullopt;
}

std::optional<pdf::Object> as_array(const pdf::Object& o) {
  pdf::Object r = o.is_reference() ? o.resolved() : o;
  if (r.is_array()) return r;
  return std::nullopt;
}

// x1, y1, x2, y2 of a direct array of at least four elements.
std::optional<std::array<float, 4>> rect_of(const pdf::Object& dict) {
  auto r = dict.get("Rect");
  if (!r || !r->is_array() || r->size() < 4) return std::nullopt;
  std::array<float, 4> v{};
  for (std::size_t i = 0; i < 4; ++i) {
    auto n = r->at(i).as_number();
    // An element that is not a number counts as 0 and does not reject the rectangle, so [10 null
    // 50 20] gives 10, 0, 50, 20.
    v[i] = n ? static_cast<float>(*n) : 0.0f;
  }
  return v;
}

common::TextItem plain_item(common::TextItemKind kind, std::string text, std::uint32_t page) {
  common::TextItem it;
  it.kind = kind;
  it.text = std::move(text);
  it.page = page;
  it.measured_width = true;
  return it;
}

// State of one walk over the whole field tree. The visited set, the step count and the output are
// shared by all root fields, so the limits hold per document. The annots map has to be filled
// before the first call of field, which reads it to place items. The page map is held by reference
// and must outlive the walk.
struct Walk {
  const PageMap& pages;
  std::map<pdf::ObjectId, std::uint32_t> annots;
  std::set<pdf::ObjectId> visited;
  std::size_t steps = 0;
  std::vector<common::TextItem> out;

  // Both comparisons are strict: with 99999 visited fields one more is let in, and at 100000 the
  // walk stops.
  bool spent() const { return visited.size() > kMaxFormFields || steps > kMaxFormFields; }

  // Depth-first descent that passes the type and dotted name down and emits items at the leaves.
  // The object id is what stops cycles and repeats, so a field without one is not entered.
  void field(const pdf::Object& ref, const std::optional<std::string>& inherited_type, const std::string& parent,
             int depth) {
    auto id = ref.reference_id();
    // The insert stands last because it has a side effect: a field refused for its depth or for
    // the limits is not marked visited.
    if (!id || depth > kMaxFormFieldDepth || spent() || !visited.insert(*id).second) return;
    auto d = as_dict(ref);
    if (!d) return;
    std::string partial;
    // Names and values are PDF text strings (UTF-16 with a byte-order mark,
    // or single bytes): read as such, not as raw bytes.
    if (auto t = d->get("T"); t && t->is_string()) partial = fonts::text_utils::decode_pdf_text_string(*t->string_bytes());
    // Parent "address" and partial name "city" give "address.city"; a field without a name of its
    // own takes its parent's name unchanged, with no stray dot.
    const std::string full = parent.empty() ? partial : partial.empty() ? parent : parent + "." + partial;
    std::optional<std::string> type = inherited_type;
    if (auto ft = d->get("FT"); ft && ft->is_name()) type = ft->name_bytes();
    // A Kids array, even an empty one, makes this an inner node that gives no item itself; its
    // type and name live on in the children.
    if (auto kids = d->get("Kids")) {
      if (auto arr = as_array(*kids)) {
        for (const auto& kid : arr->items()) {
          if (spent()) break;
          // Counted before the reference test, so entries that are not followed use up the step
          // limit too.
          ++steps;
          if (kid.is_reference()) field(kid, type, full, depth + 1);
        }
        return;
      }
    }
    if (!type || *type == "Sig") return;
    auto v = d->get("V");
    if (!v) return;
    std::string value;
    if (*type == "Btn") {
      // The value of a button is the name of its state: "Off" gives no item, "1" reads as "Yes",
      // and another name is output as it stands.
      if (!v->is_name()) return;
      std::string n = *v->name_bytes();
      if (n == "Off") return;
      value = n == "1" ? "Yes" : fonts::text::lossy_utf8(n);
    } else if (*type == "Tx" || *type == "Ch") {
      if (v->is_string()) {
        value = fonts::text_utils::decode_pdf_text_string(*v->string_bytes());
        if (value.empty()) return;
      } else if (v->is_array()) {
        // Several chosen options are joined: "Red" and "Blue" give "Red, Blue". The separator
        // waits until there is text before it, so empty strings at the start leave no comma.
        for (const auto& el : v->items()) {
          if (!el.is_string()) continue;
          if (!value.empty()) value += ", ";
          value += fonts::text_utils::decode_pdf_text_string(*el.string_bytes());
        }
        if (value.empty()) return;
      } else {
        return;
      }
    } else {
      return;
    }
    // The field's own P entry wins if it names a known page, then the page whose annotation list
    // holds the field; page 1 is the last resort.
    std::uint32_t page = 1;
    auto p = d->get("P");
    auto pid = p ? p->reference_id() : std::nullopt;
    if (pid && pages.count(*pid)) page = pages.at(*pid);
    else if (auto a = annots.find(*id); a != annots.end()) page = a->second;
    common::TextItem it = plain_item(common::TextItemKind::FormField, full.empty() ? value : full + ": " + value, page);
    if (auto r = rect_of(*d)) {
      // The corners may be stored in either order: [100 20 40 50] gives x 40, y 20, width 60 and
      // height 30.
      it.x = std::min((*r)[0], (*r)[2]);
      it.y = std::min((*r)[1], (*r)[3]);
      it.width = std::fabs((*r)[2] - (*r)[0]);
      it.height = std::fabs((*r)[3] - (*r)[1]);
    }
    out.push_back(std::move(it));
  }
};

}  // namespace

bool is_allowed_link_uri(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos) return false;
  std::string scheme;
  for (char c : uri.substr(0, colon)) scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (scheme == "mailto") return colon + 1 < uri.size();
  return (scheme == "http" || scheme == "https") && uri.substr(colon + 1).starts_with("//") && uri.size() > colon + 3;
}

std::vector<common::TextItem> collect_link_items(const pdf::Object& page_dict, std::uint32_t page_number) {
  std::vector<common::TextItem> out;
  auto annots = page_dict.get("Annots");
  if (!annots) return out;
  auto arr = as_array(*annots);
  if (!arr) return out;
  for (const auto& el : arr->items()) {
    auto a = as_dict(el);
    if (!a) continue;
    // An annotation is dropped here if its subtype names something else; one with no subtype goes
    // on and is judged by its action.
    if (auto st = a->get("Subtype"); st && st->is_name() && *st->name_bytes() != "Link") continue;
    auto r = rect_of(*a);
    if (!r) continue;
    auto action = a->get("A");
    if (!action) continue;
    auto act = as_dict(*action);
    if (!act) continue;
    // Only URI actions reach the output; launch, JavaScript and file actions
    // (and URI actions with other schemes) are dropped.
    if (auto s = act->get("S"); !s || s->name_bytes() != std::optional<std::string>("URI")) continue;
    auto uri = act->get("URI");
    if (!uri || !uri->is_string()) continue;
    // Converted before the scheme test, so the string that is tested is the same one that is
    // output.
    std::string text = fonts::text::lossy_utf8(*uri->string_bytes());
    if (!is_allowed_link_uri(text)) continue;
    // The text is copied into the item first and moved into uri afterwards; the other order would
    // read a moved-from string.
    common::TextItem it = plain_item(common::TextItemKind::Link, text, page_number);
    it.uri = std::move(text);
    it.x = (*r)[0], it.y = (*r)[1], it.width = (*r)[2] - (*r)[0], it.height = (*r)[3] - (*r)[1];
    out.push_back(std::move(it));
  }
  return out;
}

std::vector<common::TextItem> collect_form_field_items(const pdf::Document& doc, const std::vector<pdf::Page>& pages) {
  pdf::Object trailer = doc.trailer();
  auto root = trailer.get("Root");
  if (!root || !root->is_reference()) return {};
  auto catalog = as_dict(*root);
  if (!catalog) return {};
  auto acro = catalog->get("AcroForm");
  if (!acro) return {};
  auto form = as_dict(*acro);
  if (!form) return {};
  auto fields_entry = form->get("Fields");
  if (!fields_entry) return {};
  auto fields = as_array(*fields_entry);
  if (!fields || fields->size() == 0) return {};
  PageMap page_map;
  for (const auto& p : pages) page_map[p.id] = p.number;
  Walk w{page_map, {}, {}, 0, {}};
  // Widgets are mapped to pages before the walk starts. If two pages list the same annotation, the
  // later page in the vector overwrites the earlier one.
  for (const auto& p : pages) {
    auto annots = p.dict.get("Annots");
    if (!annots) continue;
    auto arr = as_array(*annots);
    if (!arr) continue;
    for (const auto& el : arr->items())
      if (auto id = el.reference_id()) w.annots[*id] = p.number;
  }
  for (const auto& el : fields->items()) {
    if (w.spent()) break;
    ++w.steps;
    if (el.is_reference()) w.field(el, std::nullopt, "", 0);
  }
  // A member of a local is not moved implicitly on return, so without std::move the items would be
  // copied.
  return std::move(w.out);
}

}  // namespace folioscan::extractor
