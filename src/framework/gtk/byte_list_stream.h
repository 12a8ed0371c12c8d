// A byte list answer's JSON text as a stream that WebKit reads at the page's pace: a
// thread writes the text piece by piece into one end of a socket pair as the other end
// is read, so the text is never held whole beside the bytes.
#pragma once

#include "framework/core/invoke.h"

typedef struct _GInputStream GInputStream;

namespace framework::gtk {

// The stream of the list's text, or null when no socket pair could be made. The writer
// stops early, quietly, when the reader goes away.
GInputStream* byte_list_stream(Bytes bytes);

}  // namespace framework::gtk
