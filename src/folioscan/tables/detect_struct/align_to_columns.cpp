// Column alignment: a least-cost monotone matching of values to columns by
// dynamic programming over an (n + 1) x (m + 1) table, n < m <= 64.
#include <cmath>
#include <limits>

#include "folioscan/tables/detect_struct/detect_struct.h"

namespace folioscan::tables::detect_struct {

std::vector<std::size_t> align_to_columns(const std::vector<float>& values, const std::vector<float>& columns) {
  const std::size_t n = values.size(), m = columns.size();
  std::vector<std::size_t> out;
  if (n == 0 || m == 0) return out;
  if (n >= m || m > kMaxAlignedColumns) {
    const std::size_t k = std::min(n, m);
    for (std::size_t j = 0; j < k; ++j) out.push_back(j);
    return out;
  }
  const std::size_t w = m + 1;
  std::vector<float> cost((n + 1) * w, std::numeric_limits<float>::infinity());
  std::vector<char> choice((n + 1) * w, 0);
  for (std::size_t j = 0; j <= m; ++j) cost[j] = 0.0f;
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 0; j < m; ++j) {
      const float diagonal = std::fabs(values[i - 1] - columns[j]) + cost[(i - 1) * w + j];
      // Ties take the diagonal, so a value midway goes to the later column.
      if (cost[i * w + j] >= diagonal) {
        cost[i * w + j + 1] = diagonal;
        choice[i * w + j + 1] = 1;
      } else {
        cost[i * w + j + 1] = cost[i * w + j];
      }
    }
  for (std::size_t i = n, j = m; i > 0 && j > 0;) {
    if (choice[i * w + j]) {
      out.push_back(j - 1);
      --i;
      --j;
    } else {
      --j;
    }
  }
  return {out.rbegin(), out.rend()};
}

}  // namespace folioscan::tables::detect_struct
