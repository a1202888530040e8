/*
 * Formats vectors and matrices as text; every matrix printer goes through one bracket writer that
 * differs only in row count, column count and the stride between rows, and each stdout printer
 * passes stdout to its file variant.
 */
#include "geometry/printing.h"

namespace {

// Element (row, col) sits at row * stride + col: stride 4 for Matrix4 and dMatrix3 alike.
void PrintBrackets(const double* m, int rows, int cols, int stride, FILE* file) {
  std::fputs("[", file);
  for (int row = 0; row < rows; ++row) {
    if (row > 0) std::fputs(" ", file);
    for (int col = 0; col < cols; ++col) std::fprintf(file, "%f ", m[row * stride + col]);
    if (row < rows - 1) std::fputs("\n", file);
  }
  std::fputs("]\n", file);
}

}  // namespace

void PrintVector3ToFile(const double* v, FILE* file) { std::fprintf(file, "(%f, %f, %f)\n", v[0], v[1], v[2]); }
void PrintVector3(const double* v) { PrintVector3ToFile(v, stdout); }

void PrintVector4ToFile(const double* v, FILE* file) {
  std::fprintf(file, "(%f, %f, %f, %f)\n", v[0], v[1], v[2], v[3]);
}
void PrintVector4(const double* v) { PrintVector4ToFile(v, stdout); }

void PrintMatrix4ToFile(const double* m, FILE* file) { PrintBrackets(m, 4, 4, 4, file); }
void PrintMatrix4(const double* m) { PrintMatrix4ToFile(m, stdout); }

// Stride 4 with 3 columns skips the spare fourth element of each row, so row 1 starts at index 4,
// not 3.
void PrintMatrix3ToFile(const double* m, FILE* file) { PrintBrackets(m, 3, 3, 4, file); }
void PrintMatrix3(const double* m) { PrintMatrix3ToFile(m, stdout); }

void PrintMatrixToFile(const double* m, int rows, int cols, FILE* file) {
  // Rows are packed, so a 2 x 3 matrix starts row 1 at index 3.
  PrintBrackets(m, rows, cols, cols, file);
}
