/*
 * Tests the matrix, vector and printing helpers on small hand-checked values, most of them built
 * from one sample rigid transform: a quarter turn about z followed by a translation by (1, 2, 3).
 * Many cases pass the same array as both destination and operand, which checks that a routine
 * reads all of its inputs before it writes any output. Printed text is captured through a
 * temporary file so that the file-writing routines can be compared as strings. The stdout routines
 * are then checked against those same strings.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "geometry/matrices.h"
#include "geometry/printing.h"
#include "geometry/vectors.h"

namespace {

// Runs a print routine into a temporary file, rewinds it and reads every byte back, so spaces and
// newlines are compared exactly.
std::string Printed(void (*print)(const double*, FILE*), const double* m) {
  FILE* file = std::tmpfile();
  print(m, file);
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(file);
  return text;
}

// A rigid transform: a turn about z by 90 degrees, then a translation.
void MakeSampleTransform(double* m) {
  // Row-major order: the rotation block sits in the top-left 3 x 3 and the translation in the last
  // column, so (1, 2, 3, 1) maps to (-1, 3, 6, 1).
  const double values[16] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
  CopyMatrix4(m, values);
}

TEST(MatrixProductTest, DestinationMayBeEitherOperand) {
  Matrix4 a, expected;
  MakeSampleTransform(a);
  Matrix4 copy;
  // The reference square is computed from a separate copy with the general routine (sizes 4, 4,
  // 4), so aliasing cannot spoil the expected result.
  CopyMatrix4(copy, a);
  MultiplyMatrix(expected, copy, copy, 4, 4, 4);
  MultiplyMatrix4(a, a, a);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(a[k], expected[k]);

  Vector4 v = {1, 2, 3, 1};
  // a now holds the square, so the untouched copy supplies the sample transform. v is both the
  // input and the output here.
  TransformVector4(v, copy, v);
  const double transformed[4] = {-1, 3, 6, 1};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(v[k], transformed[k]);
}

TEST(MatrixProductTest, ThreeByThreeRoutinesTouchOnlyTheRotationBlockOfAMatrix4) {
  Matrix4 m;
  MakeSampleTransform(m);
  // Index 12 is row 3, column 0 in row-major order.
  m[12] = 7;  // a row 3 that is not (0, 0, 0, 1) shows whether row 3 is touched
  Matrix4 before;
  CopyMatrix4(before, m);
  MultiplyMatrix3(m, m, m);   // a half turn: block becomes diag(-1, -1, 1)
  TransposeMatrix3(m, m);
  MakeIdentityMatrix3(m);
  // Indices 3, 7 and 11 form the last column and 12 to 15 the last row, which together are
  // everything outside the 3 x 3 block.
  for (int k : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(m[k], before[k]) << "element " << k;

  Matrix4 turned;
  MakeSampleTransform(turned);
  MultiplyMatrix3(turned, turned, turned);
  const double block[9] = {-1, 0, 0, 0, -1, 0, 0, 0, 1};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(turned[4 * r + c], block[3 * r + c]);
  // Element 3 is the x translation, which keeps its value of 1 even though the block was squared.
  EXPECT_EQ(turned[3], 1);
}

TEST(MatrixProductTest, RotateVector3IgnoresTranslation) {
  Matrix4 m;
  MakeSampleTransform(m);
  Vector3 v = {1, 0, 0};
  // Only the block applies, so (1, 0, 0) becomes the block's first column, (0, 1, 0). With the
  // translation it would have been (1, 3, 3).
  RotateVector3(v, m, v);
  EXPECT_EQ(v[0], 0);
  EXPECT_EQ(v[1], 1);
  EXPECT_EQ(v[2], 0);
}

TEST(RigidInverseTest, UndoesTheTransformAndWorksInPlace) {
  Matrix4 t;
  MakeTranslationMatrix4(t, 1, 2, 3);
  // Works in place. For a pure translation the inverse just negates the offset.
  InvertRigidMatrix4(t, t);
  Vector3 translation;
  GetMatrix4Translation(translation, t);
  EXPECT_EQ(translation[0], -1);
  EXPECT_EQ(translation[1], -2);
  EXPECT_EQ(translation[2], -3);

  Matrix4 m, inverse, product;
  MakeSampleTransform(m);
  InvertRigidMatrix4(inverse, m);
  MultiplyMatrix4(product, m, inverse);
  // k % 5 == 0 selects indices 0, 5, 10 and 15, the diagonal of a row-major 4 x 4, so the product
  // must be the identity.
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(product[k], k % 5 == 0 ? 1.0 : 0.0, 1e-15);
}

TEST(VectorTest, NormalizeDividesOnlyAboveTheThreshold) {
  // A 3-4-5 vector scales to unit length, while the zero vector and a vector of length 1e-8 come
  // back unchanged instead of being divided.
  const struct {
    Vector3 in, out;
  } cases[] = {{{3, 4, 0}, {0.6, 0.8, 0}}, {{0, 0, 0}, {0, 0, 0}}, {{1e-8, 0, 0}, {1e-8, 0, 0}}};
  for (const auto& c : cases) {
    Vector3 v;
    NormalizeVector3(v, c.in);
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(v[k], c.out[k]);
  }
}

TEST(VectorTest, CrossAndInterpolationAllowAliasing) {
  Vector3 a = {1, 0, 0};
  const Vector3 b = {0, 1, 0};
  // a is both destination and first operand, and x cross y must give z.
  CrossVector3(a, a, b);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[1], 0);
  EXPECT_EQ(a[2], 1);

  const Vector3 p = {1, 2, 3}, q = {3, 2, 1};
  const struct {
    double t;
    Vector3 out;
  } cases[] = {{0, {1, 2, 3}}, {1, {3, 2, 1}}, {2, {5, 2, -1}}};
  // Each case computes p + t(q - p). At t = 2 that is (1 + 2 * 2, 2, 3 + 2 * -2) = (5, 2, -1),
  // which lies past q.
  for (const auto& c : cases) {
    Vector3 v;
    CopyVector3(v, p);
    InterpolateVector3(v, v, q, c.t);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(v[k], c.out[k]) << "t " << c.t;
  }
}

TEST(PrintTest, BracketFormPutsTheClosingBracketOnTheLastRow) {
  Matrix4 identity;
  MakeIdentityMatrix4(identity);
  identity[3] = 9;  // not part of the 3 x 3 block, so never printed by PrintMatrix3ToFile
  // Each number is followed by a space, and rows after the first begin with a space where the
  // opening bracket stood.
  EXPECT_EQ(Printed(PrintMatrix3ToFile, identity),
            "[1.000000 0.000000 0.000000 \n"
            " 0.000000 1.000000 0.000000 \n"
            " 0.000000 0.000000 1.000000 ]\n");

  const double row[3] = {1, -2, 0.5};
  FILE* file = std::tmpfile();
  PrintMatrixToFile(row, 1, 3, file);
  // A matrix with zero rows prints only the brackets.
  PrintMatrixToFile(row, 0, 3, file);
  PrintVector3ToFile(row, file);
  std::rewind(file);
  char text[128] = {};
  // Reads at most 127 bytes, so the zero-filled buffer keeps its terminator.
  std::fread(text, 1, sizeof text - 1, file);
  std::fclose(file);
  EXPECT_STREQ(text, "[1.000000 -2.000000 0.500000 ]\n[]\n(1.000000, -2.000000, 0.500000)\n");
}

// The helpers that the program does not call yet, one case per line: what each computes, with the
// aliasing that its comment allows.
TEST(UnusedHelpersTest, TableOfCases) {
  const double a[16] = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};  // the sample transform
  // A uniform scale by 2 with its 4s in the last row, not the last column, so the averages and
  // interpolations reach every row. For example, the first element averages (0 + 2) / 2 = 1, and
  // at 0.25 it becomes 0 + 0.25 * 2 = 0.5.
  const double b[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 4, 4, 4, 1};
  const struct {
    const char* name;
    std::function<std::vector<double>()> compute;
    std::vector<double> expected;
  } cases[] = {
      {"AverageMatrix4", [&] { Matrix4 m; AverageMatrix4(m, a, b); return std::vector<double>(m, m + 16); },
       {1, -0.5, 0, 0.5, 0.5, 1, 0, 1, 0, 0, 1.5, 1.5, 2, 2, 2, 1}},
      {"AverageMatrix4 into its first operand",
       [&] { Matrix4 m; CopyMatrix4(m, a); AverageMatrix4(m, m, b); return std::vector<double>(m, m + 16); },
       {1, -0.5, 0, 0.5, 0.5, 1, 0, 1, 0, 0, 1.5, 1.5, 2, 2, 2, 1}},
      {"InterpolateMatrix4 at 0.25",
       [&] { Matrix4 m; InterpolateMatrix4(m, a, b, 0.25); return std::vector<double>(m, m + 16); },
       {0.5, -0.75, 0, 0.75, 0.75, 0.5, 0, 1.5, 0, 0, 1.25, 2.25, 1, 1, 1, 1}},
      {"InterpolateMatrix4 into its first operand at 1",
       [&] { Matrix4 m; CopyMatrix4(m, a); InterpolateMatrix4(m, m, b, 1); return std::vector<double>(m, m + 16); },
       std::vector<double>(b, b + 16)},
      {"InterpolateMatrix4 into its second operand at 0",
       [&] { Matrix4 m; CopyMatrix4(m, b); InterpolateMatrix4(m, a, m, 0); return std::vector<double>(m, m + 16); },
       std::vector<double>(a, a + 16)},
      {"InterpolateMatrix4 beyond 1 extrapolates",
       [&] { Matrix4 m; InterpolateMatrix4(m, a, b, 2); return std::vector<double>(m + 12, m + 16); },
       {8, 8, 8, 1}},
      {"GetMatrix4XAxis: the first column", [&] { Vector3 v; GetMatrix4XAxis(v, a); return std::vector<double>(v, v + 3); },
       {0, 1, 0}},
      {"GetMatrix4ZAxis: the third column", [&] { Vector3 v; GetMatrix4ZAxis(v, b); return std::vector<double>(v, v + 3); },
       {0, 0, 2}},
      {"MultiplyMatrix 2 x 3 by 3 x 1",
       [] {
         // Row-major: (1, 2, 3) and (4, 5, 6) each dotted with (1, 0, -1) give -2.
         const double l[6] = {1, 2, 3, 4, 5, 6}, r[3] = {1, 0, -1};
         double out[2];
         MultiplyMatrix(out, l, r, 2, 3, 1);
         return std::vector<double>(out, out + 2);
       },
       {-2, -2}},
      {"MultiplyMatrix 1 x 3 by 3 x 2",
       [] {
         // r has rows (1, 2), (3, 4) and (5, 6): 1 + 6 + 15 = 22 and 2 + 8 + 18 = 28.
         const double l[3] = {1, 2, 3}, r[6] = {1, 2, 3, 4, 5, 6};
         double out[2];
         MultiplyMatrix(out, l, r, 1, 3, 2);
         return std::vector<double>(out, out + 2);
       },
       {22, 28}},
      {"DotVector3", [] { const Vector3 u = {1, 2, 3}, v = {-4, 5, 0.5}; return std::vector<double>{DotVector3(u, v)}; },
       {7.5}},
      {"DotVector3 of crossing axes", [] { const Vector3 u = {1, 0, 0}, v = {0, 1, 0}; return std::vector<double>{DotVector3(u, v)}; },
       {0}},
      {"DistanceSquared3", [] { const Vector3 u = {1, 2, 3}, v = {4, -2, 3}; return std::vector<double>{DistanceSquared3(u, v)}; },
       {25}},
      {"DistanceSquared3 of a point to itself", [] { const Vector3 u = {1, 2, 3}; return std::vector<double>{DistanceSquared3(u, u)}; },
       {0}},
  };
  // Vector equality is exact, element by element. That holds here because every expected value is
  // exactly representable.
  for (const auto& c : cases) EXPECT_EQ(c.compute(), c.expected) << c.name;

  const double v4[4] = {1, -2, 0.5, 1};
  EXPECT_EQ(Printed(PrintVector4ToFile, v4), "(1.000000, -2.000000, 0.500000, 1.000000)\n");
  EXPECT_EQ(Printed(PrintMatrix4ToFile, a),
            "[0.000000 -1.000000 0.000000 1.000000 \n"
            " 1.000000 0.000000 0.000000 2.000000 \n"
            " 0.000000 0.000000 1.000000 3.000000 \n"
            " 0.000000 0.000000 0.000000 1.000000 ]\n");
  // The stdout routines must print exactly what the file routines print.
  testing::internal::CaptureStdout();
  PrintVector4(v4);
  PrintMatrix4(a);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            Printed(PrintVector4ToFile, v4) + Printed(PrintMatrix4ToFile, a));
}

}  // namespace
