// One page's extraction.
#include "folioscan/extractor/page_extraction.h"

#include "folioscan/extractor/extraction_log.h"
#include "folioscan/extractor/page_finish.h"
#include "folioscan/extractor/page_font_decoder.h"

namespace folioscan::extractor {

// Takes one page from its content streams to finished items, each stage feeding the next: the
// streams are joined, the operations decoded, fonts and resources loaded, the operations
// interpreted, and the raw result handed to finish_page. Content over either cap gives an empty
// extraction and a warning, while content that cannot be decoded is an error. The form byte count
// and the caches are passed by reference so that a caller can carry them from page to page; the
// shorter overloads start fresh ones. Property lists without an integer MCID are left out of the
// name table.
PropertyListIds property_list_ids(const pdf::Object& resources) {
  PropertyListIds out;
  const auto props = resources.get("Properties");
  if (!props) return out;
  const pdf::Object d = props->resolved();
  if (!d.is_dictionary()) return out;
  for (const auto& [name, value] : d.entries()) {
    const pdf::Object list = value.resolved();
    if (!list.is_dictionary()) continue;
    if (auto id = list.get("MCID"))
      if (auto v = id->resolved().as_integer()) out.emplace(name, *v);
  }
  return out;
}

base::Result<std::string, Error> page_content(const pdf::Page& page) {
  std::string out;
  auto contents = page.dict.get("Contents");
  if (!contents) return out;
  std::vector<pdf::Object> streams;
  pdf::Object c = contents->resolved();
  if (c.is_array()) {
    for (auto& s : c.items()) streams.push_back(s.resolved());
  } else {
    streams.push_back(c);
  }
  for (const auto& s : streams) {
    if (!s.is_stream()) continue;
    // Tested before each stream because the subtraction below is unsigned. The joining line feeds
    // are not charged to the stream's allowance, so the text can end slightly past the cap.
    if (out.size() >= kMaxContentBytes)
      return base::Err(Error{ErrorKind::LimitExceeded, "page content over the byte cap"});
    // Each stream may use only what the earlier ones left: after 60 MiB, the next gets 4 MiB.
    auto data = s.stream_data(kMaxContentBytes - out.size());
    if (!data.ok()) {
      if (data.error().kind == ErrorKind::LimitExceeded) return base::Err(data.error());
      continue;  // one broken stream does not take the page's other streams with it
    }
    // The line feed keeps the last token of one stream from running into the first token of the
    // next.
    if (!out.empty()) out += '\n';
    out += *data;
  }
  return out;
}

base::Result<ContentExtraction, Error> extract_page(const pdf::Document& doc, const pdf::Page& page,
                                                          const fonts::tounicode::DocumentCharMaps& maps,
                                                          const ExtractionOptions& options,
                                                          std::uint64_t& document_form_bytes,
                                                          fonts::FontProgramCache& programs,
                                                          PageFontTableCache& font_tables) {
  auto content = page_content(page);
  // The only errors page_content returns are of kind LimitExceeded, so every failure here can be
  // reported as content over the cap.
  if (!content.ok()) {
    extractor::log::content_stream().warn("page {}: skipping extraction — content stream exceeds {} decompressed bytes: {}",
                                          page.number, kMaxContentBytes, content.error().message);
    return ContentExtraction{};
  }
  auto decoded = content_decode::decode_operations(*content, kMaxContentOperations);
  if (decoded.status == ContentDecodeStatus::TooManyOperations) {
    extractor::log::content_stream().warn("page {}: skipping extraction — content stream exceeds {} operations",
                                          page.number, kMaxContentOperations);
    return ContentExtraction{};
  }
  if (decoded.status == ContentDecodeStatus::Failed) return base::Err(Error{ErrorKind::Parse, decoded.message});
  if (decoded.values_dropped)
    extractor::log::content_stream().warn(
        "page {}: content stream holds more operand values than are kept ({} per operator, {} per stream); the rest "
        "were dropped and text may be missing",
        page.number, kMaxPendingValues, kMaxStreamValues);
  // Asks for the content buffer, which can be some 64 MiB, to be released before fonts and forms
  // are loaded. From here on only the decoded operations stand for the content.
  content->clear();
  content->shrink_to_fit();
  pdf::FontMap fonts;
  // A failed font lookup leaves the map empty and the page is still interpreted.
  if (auto f = doc.page_fonts(page); f.ok()) fonts = std::move(*f);
  // The decoder comes before the styles because font_styles reads the metrics table the decoder
  // holds.
  PageFontDecoder decoder(font_tables.tables(fonts, maps, programs), maps);
  const FontStyleTable styles = font_styles(fonts, decoder.metrics_table(), programs);
  text_paint::PaintResources paint;
  XObjectTable xobjects;
  PropertyListIds property_ids;
  if (auto res = doc.page_resources(page); res.ok()) {
    // Paint resources gather from the page's own dictionary and then every inherited one, unlike
    // XObjects and property lists, which come from a single dictionary.
    if (res->own) text_paint::load_paint_resources(paint, *res->own);
    for (const auto& d : res->inherited_dicts) text_paint::load_paint_resources(paint, d);
    // The nearest resources hold the XObjects, as they hold the fonts.
    if (res->own) xobjects = xobject_table(*res->own);
    else if (!res->inherited_dicts.empty()) xobjects = xobject_table(res->inherited_dicts.front());
    if (options.named_marked_content) {
      if (res->own) property_ids = property_list_ids(*res->own);
      else if (!res->inherited_dicts.empty()) property_ids = property_list_ids(res->inherited_dicts.front());
    }
  }
  FormLibrary forms(doc, maps, document_form_bytes, programs);
  forms.share_font_tables(font_tables);
  // Form decoders add to the page's own tally, so this has to be set before interpretation for
  // gid_encoded_fonts() to judge the page and its forms together.
  forms.count_shown_codes_into(decoder.shown_codes());
  ExpansionBudget budget;
  // Holds the addresses of locals in this function, which must stay alive until interpret_content
  // returns.
  ContentResources resources{decoder, &styles, &paint, &xobjects, &forms, &budget, &property_ids};
  RawContent raw = interpret_content(decoded.operations, resources, page.number, options);
  decoded.operations.clear();
  if (budget.truncated)
    extractor::log::content_stream().warn(
        "page {}: Form XObject expansion truncated (invocation or operation budget reached); nested form text may be "
        "incomplete",
        page.number);
  ContentExtraction out = finish_page(std::move(raw), page.number, options);
  // Read only after interpretation, when the tally holds what the page and its forms showed.
  out.gid_encoded_fonts = decoder.gid_encoded_fonts();
  return out;
}

base::Result<ContentExtraction, Error> extract_page(const pdf::Document& doc, const pdf::Page& page,
                                                          const fonts::tounicode::DocumentCharMaps& maps,
                                                          const ExtractionOptions& options,
                                                          std::uint64_t& document_form_bytes,
                                                          fonts::FontProgramCache& programs) {
  // The table cache lives for this call only, so font tables are not shared with other pages.
  PageFontTableCache font_tables;
  return extract_page(doc, page, maps, options, document_form_bytes, programs, font_tables);
}

base::Result<ContentExtraction, Error> extract_page(const pdf::Document& doc, const pdf::Page& page,
                                                          const fonts::tounicode::DocumentCharMaps& maps,
                                                          const ExtractionOptions& options) {
  // The form byte count starts at zero and the program cache starts empty on each call, so nothing
  // adds up across pages and a font program used by several pages is not kept between them.
  std::uint64_t form_bytes = 0;
  fonts::FontProgramCache programs;
  return extract_page(doc, page, maps, options, form_bytes, programs);
}

}  // namespace folioscan::extractor
