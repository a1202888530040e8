// Vectors as "(%f, %f, %f)" and matrices in bracket form, to standard output or an open file.
//
// Bracket form: "[" then the rows, each element as "%f " (every element followed by one blank),
// rows after the first starting with one blank and all but the last ending in a line break, then
// "]\n" on the line of the last row.
#pragma once

#include <cstdio>

void PrintVector3(const double* v);
void PrintVector3ToFile(const double* v, FILE* file);
void PrintVector4(const double* v);
void PrintVector4ToFile(const double* v, FILE* file);
void PrintMatrix4(const double* m);
void PrintMatrix4ToFile(const double* m, FILE* file);
void PrintMatrix3(const double* m);  // the rotation block; spare elements are not printed
void PrintMatrix3ToFile(const double* m, FILE* file);
void PrintMatrixToFile(const double* m, int rows, int cols, FILE* file);
