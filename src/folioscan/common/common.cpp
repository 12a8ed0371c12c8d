// folioscan_common is header-only routines; this unit checks that they build on
// their own and gives the library a home for future non-template routines.
#include "folioscan/common/float_orderings.h"
#include "folioscan/common/stable_sort.h"
#include "folioscan/common/total_order.h"

namespace folioscan::common {
static_assert(total_less(-0.0f, 0.0f));
static_assert(half_point_cell(10.4f) == 20 && half_point_cell(-0.3f) == 0);
}  // namespace folioscan::common
