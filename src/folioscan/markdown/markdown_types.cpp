// The two callers' option sets.
#include "folioscan/markdown/markdown_types.h"

namespace folioscan::markdown {

// Both builders start from the record's own defaults, so a changed default reaches both sets,
// except for fields assigned here.
MarkdownOptions converter_markdown_options(float base_font_size) {
  MarkdownOptions o;
  o.base_font_size = base_font_size;
  return o;
}

MarkdownOptions spans_markdown_options(float base_font_size) {
  MarkdownOptions o;
  o.base_font_size = base_font_size;
  // Set here whatever the defaults say.
  o.detect_code_blocks = false;
  o.remove_page_furniture = true;
  return o;
}

}  // namespace folioscan::markdown
