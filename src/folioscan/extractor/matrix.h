// Affine matrices [a b c d e f] in the PDF convention; multiply(M, N) applies
// M first (M x N).
#pragma once

namespace folioscan::extractor {

struct Matrix {
  float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  friend bool operator==(const Matrix&, const Matrix&) = default;
};

constexpr Matrix multiply_matrices(const Matrix& m, const Matrix& n) {
  return Matrix{m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.c * n.a + m.d * n.c,
                m.c * n.b + m.d * n.d, m.e * n.a + m.f * n.c + n.e, m.e * n.b + m.f * n.d + n.f};
}

}  // namespace folioscan::extractor
