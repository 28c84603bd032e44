/*
 * Tests the fixed-size Matrix template: its column-major storage and the accessors that read it,
 * products with matrices and vectors, transposition, sub-blocks, and inversion by elimination,
 * including the not_invertible error on singular input. Each matrix is built with from_rows, which
 * takes values in reading order. Expected results can therefore be written as they look on paper,
 * while data() and the array constructor expose the column-by-column layout.
 */
#include "math/matrix.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {
namespace matrix_test {

namespace {

using Qel::LinAl::Matrix;
using Qel::LinAl::Vector;
using Mat3 = Matrix<float, 3, 3>;

TEST(Matrix, ElementsAreStoredColumnByColumn) {
  // The sizes leave no room for anything but the elements: 4 × 4 floats of 4 bytes is 64, and 2 ×
  // 3 doubles of 8 bytes is 48.
  static_assert(sizeof(Matrix<float, 4, 4>) == 64 && sizeof(Matrix<double, 2, 3>) == 48);
  const auto m = Matrix<float, 2, 3>::from_rows(1, 2, 3,
                                                4, 5, 6);
  // The rows are 1 2 3 and 4 5 6, so storing each column top to bottom gives (1, 4), (2, 5), (3,
  // 6).
  const float want[] = {1, 4, 2, 5, 3, 6};
  for (unsigned i = 0; i < 6; ++i)
    EXPECT_EQ(m.data()[i], want[i]) << i;
  // Element (row 1, column 2) sits at storage index 2 × 2 + 1 = 5, which holds 6.
  EXPECT_EQ(m(1, 2), 6.0f);
  EXPECT_EQ(m.row(1), (Vector<float, 3>(4, 5, 6)));
  EXPECT_EQ(m.column(2), (Vector<float, 2>(3, 6)));
  // The array constructor reads in storage order, so the same column-major array rebuilds m.
  EXPECT_EQ((Matrix<float, 2, 3>(want)), m);
  // A default-constructed matrix is all zeros.
  EXPECT_EQ(Mat3(), (Mat3::from_rows(0, 0, 0, 0, 0, 0, 0, 0, 0)));
  EXPECT_EQ(Mat3::identity(), (Mat3::from_rows(1, 0, 0, 0, 1, 0, 0, 0, 1)));
}

TEST(Matrix, ProductsTransposeAndBlocks) {
  const auto a = Matrix<double, 2, 3>::from_rows(1, 2, 3,
                                                 4, 5, 6);
  const auto b = Matrix<double, 3, 2>::from_rows(7, 8,
                                                 9, 10,
                                                 11, 12);
  // Row by column: 1*7 + 2*9 + 3*11 = 58, 1*8 + 2*10 + 3*12 = 64,
  // 4*7 + 5*9 + 6*11 = 139, 4*8 + 5*10 + 6*12 = 154.
  EXPECT_EQ(a * b, (Matrix<double, 2, 2>::from_rows(58, 64, 139, 154)));
  // 1*1 + 2*0 + 3*(-1) = -2, 4*1 + 5*0 + 6*(-1) = -2
  EXPECT_EQ((a * Vector<double, 3>(1, 0, -1)), (Vector<double, 2>(-2, -2)));
  // Transposing turns the 2 × 3 matrix into a 3 × 2 one whose rows are a's columns.
  EXPECT_EQ(transpose(a), (Matrix<double, 3, 2>::from_rows(1, 4, 2, 5, 3, 6)));
  const auto m = Matrix<float, 4, 4>::from_rows(1, 2, 3, 4,
                                                5, 6, 7, 8,
                                                9, 10, 11, 12,
                                                13, 14, 15, 16);
  // block<R, C>(row, col) copies R rows and C columns starting at (row, col); here it is the
  // top-left 3 × 3.
  EXPECT_EQ((m.block<3, 3>(0, 0)), (Mat3::from_rows(1, 2, 3, 5, 6, 7, 9, 10, 11)));
  // Starting at row 2, column 3, a 2 × 1 block is the lower half of the last column: 12 and 16.
  EXPECT_EQ((m.block<2, 1>(2, 3)), (Matrix<float, 2, 1>::from_rows(12, 16)));
  auto p = m;
  // In-place product with the identity must leave every element unchanged.
  p *= Matrix<float, 4, 4>::identity();
  EXPECT_EQ(p, m);
}

// The zero at (0, 0) gives no first pivot, so elimination must swap rows. The matrix is its own
// inverse apart from 2, which becomes 0.5. Every value is exact in float, so EXPECT_EQ can be
// used.
TEST(Matrix, InverseSwapsRowsWhilePivoting) {
  const Mat3 m = Mat3::from_rows(0, 1, 0,
                                 1, 0, 0,
                                 0, 0, 2);
  EXPECT_EQ(inverse(m), (Mat3::from_rows(0, 1, 0,
                                         1, 0, 0,
                                         0, 0, 0.5f)));
}

TEST(Matrix, InverseOfGeneralMatrices) {
  // [[4, 7], [2, 6]]^-1 = 1/(4*6 - 7*2) [[6, -7], [-2, 4]]
  const auto inv = inverse(Matrix<double, 2, 2>::from_rows(4, 7, 2, 6));
  // The determinant is 24 − 14 = 10, so the inverse is 6/10, −7/10, −2/10 and 4/10; these are not
  // exact in binary, hence the tolerance.
  const double want[2][2] = {{0.6, -0.7}, {-0.2, 0.4}};
  for (unsigned r = 0; r < 2; ++r)
    for (unsigned c = 0; c < 2; ++c)
      EXPECT_NEAR(inv(r, c), want[r][c], 1e-15);

  // A translation and scale: its inverse undoes both.
  const auto t = Matrix<float, 4, 4>::from_rows(2, 0, 0, 3,
                                                0, 4, 0, -1,
                                                0, 0, 8, 5,
                                                0, 0, 0, 1);
  // Each scale s becomes 1/s, and each translation t becomes −t/s: −3/2 = −1.5, 1/4 = 0.25, −5/8 =
  // −0.625. All are exact in float, so the comparison is exact.
  const auto back = inverse(t);
  EXPECT_EQ(back, (Matrix<float, 4, 4>::from_rows(0.5f, 0, 0, -1.5f,
                                                   0, 0.25f, 0, 0.25f,
                                                   0, 0, 0.125f, -0.625f,
                                                   0, 0, 0, 1)));
  // Multiplying back must give the identity within float rounding.
  const auto product = t * back;
  for (unsigned r = 0; r < 4; ++r)
    for (unsigned c = 0; c < 4; ++c)
      EXPECT_NEAR(product(r, c), r == c ? 1.0f : 0.0f, 1e-6f);
}

TEST(Matrix, SingularMatrixIsNotInvertible) {
  // A zero column leaves no nonzero pivot in column 1 whatever rows are swapped.
  const Mat3 zero_column = Mat3::from_rows(1, 0, 3,
                                           4, 0, 6,
                                           7, 0, 9);
  try {
    inverse(zero_column);
    // Reached only if inverse returns instead of throwing.
    FAIL() << "no not_invertible";
  } catch (const Qel::LinAl::not_invertible &e) {
    EXPECT_STREQ(e.what(), "");
  }
  // Rows 1 and 2 equal: the elimination leaves an exact zero pivot.
  EXPECT_THROW(inverse(Mat3::from_rows(1, 2, 3, 1, 2, 3, 0, 1, 1)), std::domain_error);
  // The default 4 × 4 matrix is all zeros, so its first pivot is already zero.
  EXPECT_THROW(inverse(Matrix<double, 4, 4>()), Qel::LinAl::not_invertible);
}

}  // namespace

}  // namespace matrix_test
}  // namespace
