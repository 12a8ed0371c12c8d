// The option record of the Markdown stage: which conversions and clean-ups a
// caller wants. The defaults are those of the converter's own entry; the
// spans command switches code blocks off and furniture removal on.
#pragma once

#include <optional>

namespace folioscan::markdown {

struct MarkdownOptions {
  // Replaces the measured body font size when given.
  std::optional<float> base_font_size;
  bool collapse_dot_leaders = false;
  bool detect_headings = true;
  bool detect_list_items = true;
  bool detect_code_blocks = true;
  bool remove_page_numbers = true;
  bool link_urls = true;
  bool repair_hyphenation = true;
  bool bold_markup = true;
  bool italic_markup = true;
  // Underline and strike-through markup.
  bool underline_markup = true;
  bool emit_image_placeholders = false;
  bool page_markers = false;
  bool remove_page_furniture = false;
};

}  // namespace folioscan::markdown
