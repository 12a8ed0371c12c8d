// The text sample: a first-in first-out walk over the page and the forms it
// draws, each frame with the decoder current when it was queued.
#include "folioscan/detector/text_sample.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <set>
#include <string_view>

#include "folioscan/detector/font_decoder.h"
#include "folioscan/detector/object_lookup.h"
#include "folioscan/detector/resource_lookup.h"
#include "folioscan/extractor/content_decode.h"
#include "folioscan/fonts/utf8.h"

namespace folioscan::detector {
namespace {

using extractor::ContentObject;
using extractor::ContentOperation;

// One content stream waiting to be walked. The page's frame arrives with its content and no form
// id; a form's frame is queued with an empty content and the resource list of whatever drew it,
// and load_form completes it when its turn comes.
struct Frame {
  ResourceList resources;
  std::string content;
  std::optional<pdf::ObjectId> form;
  std::optional<FontDecoder> decoder;
};

// Walks the queued frames and counts the letters and digits their shown strings decode to. The
// byte, operation and form budgets are shared by the page and its forms, so one instance serves
// one page: run first, then vector_text.
class Sample {
 public:
  Sample(const pdf::Document& doc, std::size_t byte_budget) : doc_(doc), decoders_(doc), bytes_left_(byte_budget) {}

  // False when a budget stopped the sample.
  bool run(Frame page) {
    queue_.push_back(std::move(page));
    while (!queue_.empty()) {
      // Moved out before the pop, which destroys the queue's element; walk may also append to the
      // queue while this frame is in use.
      Frame f = std::move(queue_.front());
      queue_.pop_front();
      if (f.form) {
        const FormLoad load = load_form(f);
        if (load == FormLoad::Stop) return false;
        if (load == FormLoad::Dropped) continue;
      }
      auto decoded = extractor::content_decode::decode_operations(f.content, ops_left_);
      if (decoded.status == extractor::ContentDecodeStatus::TooManyOperations) return false;
      if (decoded.status != extractor::ContentDecodeStatus::Decoded) continue;
      // The min keeps the unsigned budget from wrapping below zero.
      ops_left_ -= std::min<std::uint64_t>(ops_left_, decoded.operations.size());
      walk(f, decoded.operations);
    }
    return true;
  }

  // Vector text unless the shown strings decode to text enough to read: the
  // number of shapes drawn beside it takes nothing away from text that
  // decodes (a table over a grid, prose over a shaded drawing).
  bool vector_text(std::uint64_t min_chars) const {
    // Both thresholds must be met for text to count as readable: one letter repeated a thousand
    // times gives a count of 1000 but a single distinct character.
    return count_ < min_chars || distinct_.size() < kSampleMinDistinctChars;
  }

 private:
  enum class FormLoad : std::uint8_t { Loaded, Dropped, Stop };

  // Fills a form frame's resources and content. The byte budget running out
  // stops the whole sample; a form that is no stream drops its frame.
  FormLoad load_form(Frame& f) {
    auto stream = doc_.object(*f.form);
    if (!stream.ok() || !stream->is_stream()) return FormLoad::Dropped;
    ResourceList list;
    // The form's own resources go in front, so a name is looked up there first and then in the
    // lists of the streams that drew it.
    if (auto own = form_resources(doc_, *stream)) list.push_back(*own);
    list.insert(list.end(), f.resources.begin(), f.resources.end());
    f.resources = std::move(list);
    auto content = stream_bytes_within_limit(*stream, bytes_left_);
    if (!content) return FormLoad::Stop;
    bytes_left_ -= std::min(bytes_left_, content->size());
    f.content = std::move(*content);
    return FormLoad::Loaded;
  }

  void walk(const Frame& f, const std::vector<ContentOperation>& ops) {
    // Font state is local to the frame: an unbalanced q or a Tf inside a form does not reach the
    // stream that drew it.
    std::optional<FontDecoder> current = f.decoder;
    std::vector<std::optional<FontDecoder>> saved;
    for (const auto& o : ops) {
      const std::string_view op = o.op;
      if (op == "q") {
        saved.push_back(current);
      } else if (op == "Q") {
        // A Q without a matching q is ignored and the current font stays.
        if (!saved.empty()) {
          current = std::move(saved.back());
          saved.pop_back();
        }
      } else if (op == "Tf") {
        const bool named = !o.operands.empty() && o.operands.front().is_name();
        // A font that cannot be found clears the decoder, so the strings after it are skipped
        // rather than read with the previous font.
        current = named ? select_font(f.resources, o.operands.front().bytes) : std::nullopt;
      } else if (op == "Do") {
        if (visited_.size() < kSampleMaxForms && !o.operands.empty() && o.operands.front().is_name())
          queue_form(f.resources, o.operands.front().bytes, current);
      } else if (op == "Tj" || op == "'" || op == "\"") {
        // The string is the last operand: the double-quote operator puts word and character
        // spacing before it, while the other two take the string alone.
        if (!o.operands.empty() && o.operands.back().is_string()) sample(current, o.operands.back().bytes);
      } else if (op == "TJ") {
        if (!o.operands.empty() && o.operands.front().is_array())
          for (const auto& el : o.operands.front().items)
            if (el.is_string()) sample(current, el.bytes);
      }
    }
  }

  std::optional<FontDecoder> select_font(const ResourceList& resources, const std::string& name) {
    for (const auto& res : resources) {
      auto fonts = as_dictionary(doc_, res.get("Font"));
      if (!fonts) continue;
      if (auto id = fonts->reference_entry(name)) {
        if (auto font = get_dictionary_opt(doc_, *id)) return decoders_.by_reference(*id, *font);
        // A reference that yields no dictionary does not end the search; the next resource
        // dictionary may still define the name.
        continue;
      }
      auto value = fonts->get(name);
      if (value && value->is_dictionary()) return decoders_.inline_font(*value);
    }
    return std::nullopt;
  }

  void queue_form(const ResourceList& resources, const std::string& name, const std::optional<FontDecoder>& current) {
    for (const auto& res : resources) {
      auto xobjects = as_dictionary(doc_, res.get("XObject"));
      if (!xobjects) continue;
      auto id = xobjects->reference_entry(name);
      if (!id) continue;
      auto stream = doc_.object(*id);
      if (!stream.ok() || !stream->is_stream()) continue;
      auto subtype = stream->stream_dict().get("Subtype");
      if (!subtype || subtype->name_bytes() != "Form") continue;
      // Inserted only after the checks, so entries that are not forms use up none of the form
      // limit. A form already queued is not queued again, which also ends cycles of forms drawing
      // each other.
      if (!visited_.insert(*id).second) return;
      queue_.push_back(Frame{resources, {}, *id, current});
      return;
    }
  }

  void sample(const std::optional<FontDecoder>& decoder, const std::string& bytes) {
    if (!decoder) return;
    if (decoder->kind == FontDecoder::Kind::RawBytes) {
      // The unsigned type matters: byte 0xE9 becomes U+00E9, where a signed char could turn
      // negative and widen to a huge code point.
      for (unsigned char b : bytes) add_char(b);
      return;
    }
    const std::string text = fonts::tounicode::decode_with_cmap(*decoder->map, bytes);
    for (char32_t c : fonts::text::decode_utf8(text)) add_char(c);
  }

  void add_char(char32_t c) {
    // Spaces and punctuation count for nothing: "A-1 A" adds 3 to the count and 2 distinct
    // characters.
    if (!fonts::text::is_alnum(c)) return;
    distinct_.insert(c);
    ++count_;
  }

  const pdf::Document& doc_;
  FontDecoderCache decoders_;
  std::deque<Frame> queue_;
  std::set<pdf::ObjectId> visited_;
  std::set<char32_t> distinct_;
  std::uint64_t count_ = 0;
  std::size_t bytes_left_;
  std::uint64_t ops_left_ = kSampleOperations;
};

}  // namespace

base::Result<std::string, Error> page_content_within(const pdf::Object& page_dict, std::size_t budget) {
  std::string out;
  auto contents = page_dict.get("Contents");
  // A page without contents is a success with an empty string, not an error.
  if (!contents) return out;
  std::vector<pdf::Object> streams;
  const pdf::Object c = contents->resolved();
  if (c.is_array()) {
    for (const auto& s : c.items()) streams.push_back(s.resolved());
  } else {
    streams.push_back(c);
  }
  for (const auto& s : streams) {
    if (!s.is_stream()) continue;
    // The added newlines count too, so the output can exceed the budget: with a budget of 10 and a
    // first stream of 10 bytes, the size is 11 and the min leaves 0 instead of wrapping.
    auto data = stream_bytes_within_limit(s, budget - std::min(budget, out.size()));
    if (!data) return base::Err(Error{ErrorKind::LimitExceeded, "page content over the byte budget"});
    out += *data;
    // The newline separates tokens at the seam; without it a stream ending in "Q" and one starting
    // with "BT" would read as "QBT".
    out += '\n';
  }
  return out;
}

bool sample_shows_vector_text(const pdf::Document& doc, const pdf::Object& page_dict, const ResourceList& resources,
                              std::uint64_t min_chars) {
  auto content = page_content_within(page_dict, kSampleContentBytes);
  if (!content.ok()) return true;
  // Forms get only the bytes the page content has left over.
  Sample s(doc, kSampleContentBytes - std::min(kSampleContentBytes, content->size()));
  Frame page{resources, std::move(*content), std::nullopt, std::nullopt};
  s.run(std::move(page));
  return s.vector_text(min_chars);
}

}  // namespace folioscan::detector
