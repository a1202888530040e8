// The viewpoint: its angle convention, wrapping, and mouse navigation.
#include <gtest/gtest.h>

#include <array>

#include "drawstuff/drawstuff.h"
#include "viewpoint.h"

namespace drawstuff {
namespace {

// The heading, pitch and roll given to the viewpoint, and the angles expected back once each is
// wrapped.
struct WrapCase {
  std::array<float, 3> hpr;
  std::array<float, 3> wrapped;
};

class ViewpointAngles : public ::testing::TestWithParam<WrapCase> {};

TEST_P(ViewpointAngles, AreKeptWithinPlusMinus180) {
  const float xyz[3] = {1.5f, -2.0f, 3.25f};
  // The position must come back unchanged while each angle is wrapped into -180 to 180.
  dsSetViewpoint(xyz, GetParam().hpr.data());
  float got_xyz[3] = {};
  float got_hpr[3] = {};
  dsGetViewpoint(got_xyz, got_hpr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(got_xyz[i], xyz[i]);
    EXPECT_NEAR(got_hpr[i], GetParam().wrapped[i], 1e-4) << "angle " << i;
  }
}

// Worked cases: 190 gives -170 and -200 gives 160 (one turn of 360 off). 540 gives 180 and 720
// gives 0. 359 and -361 both give -1. Both 180 and -180 are kept as given, so each end of the
// range stays as it is.
INSTANTIATE_TEST_SUITE_P(Angles, ViewpointAngles,
                         ::testing::Values(WrapCase{{0.572958f, -17.0f, 0.0f}, {0.572958f, -17.0f, 0.0f}},
                                           WrapCase{{190.0f, -200.0f, 540.0f}, {-170.0f, 160.0f, 180.0f}},
                                           WrapCase{{-170.35f, -17.0f, 0.0f}, {-170.35f, -17.0f, 0.0f}},
                                           WrapCase{{720.0f, 359.0f, -361.0f}, {0.0f, -1.0f, -1.0f}},
                                           WrapCase{{180.0f, -180.0f, 90.0f}, {180.0f, -180.0f, 90.0f}}));

// Where a world point lands in eye coordinates (OpenGL: looking along -z, +x right, +y up).
std::array<double, 3> ToEye(const Viewpoint& view, std::array<double, 3> p) {
  // ViewMatrix fills a column-major 4 x 4 matrix, the OpenGL layout. The entry of row r and column
  // c sits at m[4 * c + r].
  double m[16];
  ViewMatrix(m, view);
  std::array<double, 3> eye{};
  for (int row = 0; row < 3; ++row) {
    // Multiplies row `row` of the matrix by the point (x, y, z, 1), so the translation in m[12 +
    // row] is added.
    eye[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
  }
  return eye;
}

// Builds a viewpoint from a position and angles in degrees; the roll defaults to 0.
Viewpoint At(float x, float y, float z, float h, float p, float r = 0.0f) {
  Viewpoint view;
  view.xyz[0] = x;
  view.xyz[1] = y;
  view.xyz[2] = z;
  view.hpr[0] = h;
  view.hpr[1] = p;
  view.hpr[2] = r;
  return view;
}

void ExpectNear(std::array<double, 3> got, std::array<double, 3> want) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 1e-9) << "component " << i;
}

TEST(ViewMatrix, HeadingZeroLooksAlongPlusXWithPlusYOnTheLeft) {
  const Viewpoint view = At(1, 2, 3, 0, 0);
  // From (1, 2, 3) with heading 0, the point 5 ahead along +x lands 5 along -z, straight ahead.
  ExpectNear(ToEye(view, {6, 2, 3}), {0, 0, -5});
  // The point 2 further along +y lands at eye x -2, on the left. The next point, 1 higher in z,
  // lands at eye y 1, above.
  ExpectNear(ToEye(view, {6, 4, 3}), {-2, 0, -5});
  ExpectNear(ToEye(view, {6, 2, 4}), {0, 1, -5});
}

TEST(ViewMatrix, PositiveHeadingTurnsCounterClockwise) {
  // Heading 90 faces +y and heading -90 faces -y, so a positive heading turns from +x towards +y.
  ExpectNear(ToEye(At(0, 0, 0, 90, 0), {0, 5, 0}), {0, 0, -5});
  ExpectNear(ToEye(At(0, 0, 0, -90, 0), {0, -5, 0}), {0, 0, -5});
}

TEST(ViewMatrix, NegativePitchLooksDown) {
  // Pitch -90 from height 10 looks straight down, so the origin lies 10 ahead.
  ExpectNear(ToEye(At(0, 0, 10, 0, -90), {0, 0, 0}), {0, 0, -10});
  // Looking straight down with heading 0, +x is at the top of the picture.
  ExpectNear(ToEye(At(0, 0, 10, 0, -90), {1, 0, 0}), {0, 1, -10});
}

TEST(MouseDrag, LeftDragTurnsTheViewWithTheMouse) {
  Viewpoint view = At(0, 0, 1, 10, 0);
  // Dragging right (dx 25) lowers the heading, turning the view with the mouse. Dragging down then
  // lowers the pitch.
  ApplyMouseDrag(&view, DragMode::kTurn, 25, 0);
  EXPECT_LT(view.hpr[0], 10.0f);
  ApplyMouseDrag(&view, DragMode::kTurn, 0, 25);
  EXPECT_LT(view.hpr[1], 0.0f);
  // A huge drag is held at -90, straight down, and does not turn past it.
  ApplyMouseDrag(&view, DragMode::kTurn, 0, 100000);
  EXPECT_FLOAT_EQ(view.hpr[1], -90.0f);
}

TEST(MouseDrag, RightDragWalksAlongTheHeadingAtTheSameHeight) {
  Viewpoint view = At(0, 0, 2, 90, -30);
  // Heading 90 faces +y. Dragging up (dy -20) walks forward along +y even though the view pitches
  // down 30, and the height stays 2.
  ApplyMouseDrag(&view, DragMode::kMove, 0, -20);
  EXPECT_GT(view.xyz[1], 0.5f);
  EXPECT_NEAR(view.xyz[0], 0.0f, 1e-5);
  EXPECT_FLOAT_EQ(view.xyz[2], 2.0f);
}

TEST(MouseDrag, LiftDragChangesTheHeight) {
  Viewpoint view = At(0, 0, 2, 0, 0);
  // Lift mode: dragging up raises the height by more than 0.5 and leaves the heading alone.
  ApplyMouseDrag(&view, DragMode::kLift, 0, -20);
  EXPECT_GT(view.xyz[2], 2.5f);
  EXPECT_FLOAT_EQ(view.hpr[0], 0.0f);
}

}  // namespace
}  // namespace drawstuff
