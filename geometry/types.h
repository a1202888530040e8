// Plain arrays of doubles for points, directions and transforms.
//
// A Matrix4 is row-major, element (row, col) at index 4*row + col. Its first twelve numbers have
// the layout of ODE's dMatrix3 (three rows of four, the fourth of each row spare), so the 3 x 3
// routines work on a dMatrix3 or on the rotation block of a Matrix4 alike. The functions take
// pointers, so an ODE dVector3 (four doubles) passes wherever a Vector3 is expected.
#pragma once

typedef double Vector3[3];
typedef double Vector4[4];
typedef double Matrix4[16];
