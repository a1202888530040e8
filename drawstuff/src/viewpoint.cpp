/*
 * Turns a camera pose (position, plus heading, pitch and roll in degrees) into a unit line of
 * sight and an OpenGL-style world-to-eye matrix, and applies mouse drags to the pose. ViewMatrix
 * builds its forward axis with ViewDirection. ApplyMouseDrag changes the Viewpoint in place,
 * wrapping heading and clamping pitch, so matrices built afterwards stay upright.
 */
#include "viewpoint.h"

#include <algorithm>
#include <cmath>

namespace drawstuff {
namespace {

constexpr double kRadiansPerDegree = 3.14159265358979 / 180.0;
constexpr double kTurnDegreesPerPixel = 0.4;
constexpr double kMoveUnitsPerPixel = 0.05;

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

float WrapDegrees(float degrees) {
  // A NaN or infinite angle becomes 0, so it cannot spread into the matrix.
  if (!std::isfinite(degrees)) return 0.0f;
  // fmod keeps the input's sign, giving -360..360, and one shift then lands in -180..180: 190
  // gives -170, and -540 gives -180, which stays.
  double wrapped = std::fmod(static_cast<double>(degrees), 360.0);
  if (wrapped > 180.0) wrapped -= 360.0;
  if (wrapped < -180.0) wrapped += 360.0;
  return static_cast<float>(wrapped);
}

void ViewDirection(double direction[3], const Viewpoint& view) {
  const double h = view.hpr[0] * kRadiansPerDegree;
  const double p = view.hpr[1] * kRadiansPerDegree;
  // Both x and y carry cos(p), so the vector has length 1: heading 90 with pitch 0 gives (0, 1,
  // 0).
  direction[0] = std::cos(p) * std::cos(h);
  direction[1] = std::cos(p) * std::sin(h);
  direction[2] = std::sin(p);
}

void ViewMatrix(double matrix[16], const Viewpoint& view) {
  const double h = view.hpr[0] * kRadiansPerDegree;
  const double p = view.hpr[1] * kRadiansPerDegree;
  const double r = view.hpr[2] * kRadiansPerDegree;
  double forward[3];
  ViewDirection(forward, view);
  // This is forward pitched 90 degrees further, so it is perpendicular to forward and is the
  // unrolled up; at pitch 0 it is (0, 0, 1).
  const double up0[3] = {-std::sin(p) * std::cos(h), -std::sin(p) * std::sin(h), std::cos(p)};
  // forward x up: the right-hand side of the picture.
  const double right0[3] = {forward[1] * up0[2] - forward[2] * up0[1],
                            forward[2] * up0[0] - forward[0] * up0[2],
                            forward[0] * up0[1] - forward[1] * up0[0]};
  double right[3];
  double up[3];
  for (int i = 0; i < 3; ++i) {
    // Roll rotates right0 and up0 together about forward by r, keeping them perpendicular.
    right[i] = right0[i] * std::cos(r) + up0[i] * std::sin(r);
    up[i] = up0[i] * std::cos(r) - right0[i] * std::sin(r);
  }
  const double eye[3] = {view.xyz[0], view.xyz[1], view.xyz[2]};
  // The rotation's rows are right, up and -forward; column-major storage puts row i of column col
  // at col * 4 + i.
  for (int col = 0; col < 3; ++col) {
    matrix[col * 4 + 0] = right[col];
    matrix[col * 4 + 1] = up[col];
    matrix[col * 4 + 2] = -forward[col];
    matrix[col * 4 + 3] = 0.0;
  }
  // The translation is minus the rotation applied to the eye; the third row is -forward, so its
  // term is +forward·eye.
  matrix[12] = -Dot(right, eye);
  matrix[13] = -Dot(up, eye);
  matrix[14] = Dot(forward, eye);
  matrix[15] = 1.0;
}

void ApplyMouseDrag(Viewpoint* view, DragMode mode, double dx, double dy) {
  const double h = view->hpr[0] * kRadiansPerDegree;
  // Both vectors come from heading alone, so moving ignores pitch and keeps height; at heading 0,
  // right is (0, -1), the right-hand side when looking along +x.
  const double ahead[2] = {std::cos(h), std::sin(h)};
  const double right[2] = {std::sin(h), -std::cos(h)};
  switch (mode) {
    case DragMode::kTurn: {
      // Dragging 10 pixels right lowers heading by 4 degrees, which is a clockwise turn seen from
      // above.
      view->hpr[0] = WrapDegrees(static_cast<float>(view->hpr[0] - dx * kTurnDegreesPerPixel));
      // Past straight up or down the picture would flip over; stop there instead.
      const double pitch = view->hpr[1] - dy * kTurnDegreesPerPixel;
      view->hpr[1] = static_cast<float>(std::clamp(pitch, -90.0, 90.0));
      break;
    }
    case DragMode::kMove:
      for (int i = 0; i < 2; ++i) {
        // dy grows downward, so a drag upward moves ahead: 20 pixels up moves 1 unit.
        view->xyz[i] += static_cast<float>((-dy * ahead[i] + dx * right[i]) * kMoveUnitsPerPixel);
      }
      break;
    case DragMode::kLift:
      view->xyz[0] += static_cast<float>(dx * right[0] * kMoveUnitsPerPixel);
      view->xyz[1] += static_cast<float>(dx * right[1] * kMoveUnitsPerPixel);
      view->xyz[2] += static_cast<float>(-dy * kMoveUnitsPerPixel);
      break;
  }
}

}  // namespace drawstuff
