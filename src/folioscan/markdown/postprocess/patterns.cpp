// The post-processing patterns.
#include "folioscan/markdown/postprocess/patterns.h"

// ASCII letters and the accented Latin letters of the spaced-hyphen repair.
#define LATIN_LETTER "[a-zA-ZáàâãéèêíïóôõöúçñÁÀÂÃÉÈÊÍÏÓÔÕÖÚÇÑ]"
#define RUN_START "(?<!\\p{L})"

namespace folioscan::markdown::postprocess {

const Patterns& patterns() {
  static const Patterns p{
      Regex("\\.{4,}"),
      Regex("(" LATIN_LETTER ") - (" LATIN_LETTER ")"),
      Regex(RUN_START "(\\p{L}{2,})-(\\*{1,2}) (\\*{1,2})(\\p{L}{2,})"),
      Regex(RUN_START "(\\p{L}{2,})- (\\p{L}{2,})"),
      Regex(RUN_START "(\\p{L}{2,})-(\\p{L}{2,})"),
      Regex(RUN_START "\\p{L}{3,}"),
      // An address never ends on "*": that is emphasis markup around it.
      Regex("https?://[^\\s<>\\)\\]]+[^\\s<>\\)\\]\\.\\,;\\*]"),
  };
  return p;
}

}  // namespace folioscan::markdown::postprocess

#undef LATIN_LETTER
#undef RUN_START
