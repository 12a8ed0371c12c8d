// The switches of the Markdown stage. The page driver reads the base size,
// the image placeholders and the furniture switch; line conversion and
// post-processing read the rest. Defaults are the converter entry's.
#pragma once

#include <optional>

namespace folioscan::markdown {

struct MarkdownOptions {
  std::optional<float> base_font_size;  // replaces the measured body size
  bool collapse_dot_leaders = false;
  bool detect_headings = true;
  bool detect_list_items = true;
  bool detect_code_blocks = true;
  bool remove_page_numbers = true;
  bool link_urls = true;
  bool repair_hyphenation = true;
  bool bold_markup = true;
  bool italic_markup = true;
  bool underline_markup = true;  // underline and strike-through
  bool emit_image_placeholders = false;
  bool page_markers = false;
  bool remove_page_furniture = false;
};

}  // namespace folioscan::markdown
