// The option record of the Markdown stage; it is defined with the stage's
// other shared records in markdown_types.h.
#pragma once

#include "folioscan/markdown/markdown_types.h"
