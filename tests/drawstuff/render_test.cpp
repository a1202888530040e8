// What the window shows, read back from "-screenshot": shapes where and in the colour they
// should be, the sky and the ground, triangle facing, shadows and the options that turn
// textures and shadows off. Runs on a real (virtual) display.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "drawstuff/drawstuff.h"
#include "loop_runner.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
const double kIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  int Sum() const { return r + g + b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> pixels;
  Rgb At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
  }
};

// Pixel of a world point seen from a camera at `eye` looking along +x (heading 0, pitch 0),
// with the 90 degree horizontal field of view of the window.
void PixelAhead(int* x, int* y, const double eye[3], const double p[3]) {
  const double depth = p[0] - eye[0];
  const double ndc_x = -(p[1] - eye[1]) / depth;
  const double ndc_y = (p[2] - eye[2]) / depth / (static_cast<double>(kHeight) / kWidth);
  *x = static_cast<int>(std::lround((1 + ndc_x) / 2 * kWidth));
  *y = static_cast<int>(std::lround((1 - ndc_y) / 2 * kHeight));
}

// The same for a camera looking straight down with heading 0: +x is up in the picture.
void PixelBelow(int* x, int* y, const double eye[3], const double p[3]) {
  const double depth = eye[2] - p[2];
  const double ndc_x = -(p[1] - eye[1]) / depth;
  const double ndc_y = (p[0] - eye[0]) / depth / (static_cast<double>(kHeight) / kWidth);
  *x = static_cast<int>(std::lround((1 + ndc_x) / 2 * kWidth));
  *y = static_cast<int>(std::lround((1 - ndc_y) / 2 * kHeight));
}

class Screenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = fs::temp_directory_path() / ("drawstuff_shot_" + std::to_string(getpid()) + "_" + name + ".png");
  }
  void TearDown() override { fs::remove(path_); }

  // Runs `frames` frames seen from (eye, hpr), drawing with `draw`, and reads the last one.
  Picture Shoot(const double eye[3], const float hpr[3], std::function<void(int frame)> draw,
                std::vector<std::string> options = {}, int frames = 1) {
    const float xyz[3] = {static_cast<float>(eye[0]), static_cast<float>(eye[1]), static_cast<float>(eye[2])};
    dsSetViewpoint(xyz, hpr);
    options.insert(options.end(), {"-frames", std::to_string(frames), "-screenshot", path_.string()});
    LoopCallbacks callbacks;
    callbacks.step = [draw](int frame, int) { draw(frame); };
    RunLoop(options, callbacks, kWidth, kHeight);
    Picture picture;
    int channels = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> data(
        stbi_load(path_.c_str(), &picture.width, &picture.height, &channels, 3), stbi_image_free);
    if (data) picture.pixels.assign(data.get(), data.get() + picture.width * picture.height * 3);
    return picture;
  }

  fs::path path_;
};

enum class Shape { kSphere, kBox, kCapsule, kCylinder };

struct ShapeCase {
  const char* name;
  Shape shape;
  double pos[3];
  float colour[3];
};

void DrawCase(const ShapeCase& c, const double R[12]) {
  dsSetColor(c.colour[0], c.colour[1], c.colour[2]);
  const double sides[3] = {1.0, 1.0, 1.0};
  switch (c.shape) {
    case Shape::kSphere: dsDrawSphereD(c.pos, R, 0.8f); break;
    case Shape::kBox: dsDrawBoxD(c.pos, R, sides); break;
    case Shape::kCapsule: dsDrawCappedCylinderD(c.pos, R, 1.0f, 0.4f); break;
    case Shape::kCylinder: dsDrawCylinderD(c.pos, R, 0.5f, 0.5f); break;
  }
}

const ShapeCase kShapes[] = {
    {"red sphere", Shape::kSphere, {6, 0, 1}, {1, 0, 0}},
    {"green box", Shape::kBox, {6, 3, 1}, {0, 1, 0}},
    {"blue capsule", Shape::kCapsule, {6, -3, 1}, {0, 0, 1}},
    {"yellow cylinder", Shape::kCylinder, {6, 0, 2.6}, {1, 1, 0}},
};

TEST_F(Screenshot, ShapesAppearWhereAndInTheColourTheyShould) {
  const double eye[3] = {0, 0, 1};
  const float hpr[3] = {0, 0, 0};
  const Picture p = Shoot(eye, hpr, [](int) {
    for (const ShapeCase& c : kShapes) DrawCase(c, kIdentity);
  });
  ASSERT_EQ(p.width, kWidth);
  ASSERT_EQ(p.height, kHeight);
  for (const ShapeCase& c : kShapes) {
    int x = 0;
    int y = 0;
    PixelAhead(&x, &y, eye, c.pos);
    const Rgb seen = p.At(x, y);
    const int want[3] = {c.colour[0] > 0 ? 1 : 0, c.colour[1] > 0 ? 1 : 0, c.colour[2] > 0 ? 1 : 0};
    const int got[3] = {seen.r, seen.g, seen.b};
    for (int i = 0; i < 3; ++i) {
      if (want[i]) {
        EXPECT_GT(got[i], 90) << c.name << " at " << x << "," << y << " is " << seen;
      } else {
        EXPECT_LT(got[i], 30) << c.name << " at " << x << "," << y << " is " << seen;
      }
    }
  }
}

TEST_F(Screenshot, SkyShowsAboveTheHorizonAndGroundBelow) {
  const double eye[3] = {0, 0, 1};
  const float hpr[3] = {0, 0, 0};
  const Picture p = Shoot(eye, hpr, [](int) {});
  for (int x = 0; x < kWidth; x += 40) {
    const Rgb sky = p.At(x, 5);
    EXPECT_GT(sky.b, sky.r + 20) << "sky at x " << x << " is " << sky;
    const Rgb ground = p.At(x, kHeight - 5);
    EXPECT_GT(ground.g, ground.b) << "ground at x " << x << " is " << ground;
    EXPECT_LT(ground.b, sky.b) << "ground at x " << x << " is " << ground;
  }
}

// Textures make the ground vary from pixel to pixel; without them it is one plain colour.
class GroundTexture : public Screenshot, public ::testing::WithParamInterface<bool> {};

TEST_P(GroundTexture, ShowsOnlyWhenTexturesAreOn) {
  const bool textures = GetParam();
  const double eye[3] = {0, 0, 3};
  const float hpr[3] = {0, -90, 0};
  const Picture p = Shoot(eye, hpr, [](int) {}, textures ? std::vector<std::string>{} : std::vector<std::string>{"-notex"});
  ASSERT_EQ(p.width, kWidth);
  int lowest = 255 * 3;
  int highest = 0;
  for (int y = 0; y < kHeight; y += 7) {
    for (int x = 0; x < kWidth; x += 7) {
      lowest = std::min(lowest, p.At(x, y).Sum());
      highest = std::max(highest, p.At(x, y).Sum());
    }
  }
  if (textures) {
    EXPECT_GT(highest - lowest, 40);
  } else {
    EXPECT_LE(highest - lowest, 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, GroundTexture, ::testing::Bool());

TEST_F(Screenshot, ATrianglesFacingFollowsItsWinding) {
  const double eye[3] = {0, 0, 6};
  const float hpr[3] = {0, -90, 0};
  // Both seen from above: the first counter-clockwise (facing up, towards the light),
  // the second clockwise (facing down, away from it).
  static const double ccw[3][3] = {{-1, 2.5, 1}, {-1, 0.5, 1}, {1, 1.5, 1}};
  static const double cw[3][3] = {{-1, -0.5, 1}, {1, -1.5, 1}, {-1, -2.5, 1}};
  const double origin[3] = {0, 0, 0};
  const Picture p = Shoot(eye, hpr, [&origin](int) {
    dsSetColor(1, 1, 1);
    dsDrawTriangleD(origin, kIdentity, ccw[0], ccw[1], ccw[2], 1);
    dsDrawTriangleD(origin, kIdentity, cw[0], cw[1], cw[2], 1);
  }, {"-notex"});
  ASSERT_EQ(p.width, kWidth);
  const double ccw_centre[3] = {-1.0 / 3, 1.5, 1};
  const double cw_centre[3] = {-1.0 / 3, -1.5, 1};
  int x = 0;
  int y = 0;
  PixelBelow(&x, &y, eye, ccw_centre);
  const Rgb front = p.At(x, y);
  PixelBelow(&x, &y, eye, cw_centre);
  const Rgb back = p.At(x, y);
  EXPECT_GT(front.Sum(), 3 * 200) << front;
  EXPECT_LT(back.Sum(), front.Sum() - 3 * 60) << "front " << front << ", back " << back;
  // Grey either way: the facing changes the light, not the colour.
  EXPECT_NEAR(back.r, back.b, 3);
}

// Two frames; the step of frame `turn_at` turns the view away from the sphere.
class ViewpointChange : public Screenshot, public ::testing::WithParamInterface<int> {};

TEST_P(ViewpointChange, ShowsFromTheNextFrameAndTheColourIsWhiteAtEachStep) {
  const int turn_at = GetParam();
  const double eye[3] = {0, 0, 1};
  const float hpr[3] = {0, 0, 0};
  const double centre[3] = {6, 0, 1};
  const Picture p = Shoot(eye, hpr, [&centre, turn_at](int frame) {
    dsDrawSphereD(centre, kIdentity, 0.8f);
    dsSetColor(1, 0, 0);
    if (frame == turn_at) {
      const float away_xyz[3] = {0, 0, 1};
      const float away_hpr[3] = {180, 0, 0};
      dsSetViewpoint(away_xyz, away_hpr);
    }
  }, {"-notex"}, 2);
  ASSERT_EQ(p.width, kWidth);
  const Rgb seen = p.At(kWidth / 2, kHeight / 2);
  if (turn_at == 1) {
    // The last frame's own turn waits for the next frame, and its sphere is drawn in white,
    // not in the red left over from the frame before.
    EXPECT_GT(seen.r, 90) << seen;
    EXPECT_NEAR(seen.g, seen.r, 3) << seen;
    EXPECT_NEAR(seen.b, seen.r, 3) << seen;
  } else {
    // Turned away during the first frame: the last one looks the other way, at open ground.
    EXPECT_GT(seen.g, seen.b + 30) << seen;
  }
}

INSTANTIATE_TEST_SUITE_P(TurnAtFrame, ViewpointChange, ::testing::Values(0, 1));

TEST_F(Screenshot, ColourComponentsAboveOneArePassedOn) {
  const double eye[3] = {0, 0, 1};
  const float hpr[3] = {0, 0, 0};
  const double bright_pos[3] = {6, 1.5, 1};
  const double plain_pos[3] = {6, -1.5, 1};
  const Picture p = Shoot(eye, hpr, [&](int) {
    dsSetColor(0, 2, 0);
    dsDrawSphereD(bright_pos, kIdentity, 0.8f);
    dsSetColor(0, 1, 0);
    dsDrawSphereD(plain_pos, kIdentity, 0.8f);
  }, {"-notex"});
  ASSERT_EQ(p.width, kWidth);
  int x = 0;
  int y = 0;
  PixelAhead(&x, &y, eye, bright_pos);
  const Rgb bright = p.At(x, y);
  PixelAhead(&x, &y, eye, plain_pos);
  const Rgb plain = p.At(x, y);
  EXPECT_GT(bright.g, plain.g + 30) << "bright " << bright << ", plain " << plain;
}

TEST_F(Screenshot, ACapsuleLiesAlongTheThirdAxisOfItsRotation) {
  const double eye[3] = {0, 0, 1};
  const float hpr[3] = {0, 0, 0};
  // Rows of R: the third column, the capsule's axis, is world +y.
  static const double along_y[12] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0};
  const double centre[3] = {6, 0, 1};
  const Picture p = Shoot(eye, hpr, [&centre](int) {
    dsSetColor(1, 0, 0);
    dsDrawCappedCylinderD(centre, along_y, 4.0f, 0.3f);
  }, {"-notex"});
  ASSERT_EQ(p.width, kWidth);
  int x = 0;
  int y = 0;
  const double side[3] = {6, 1.8, 1};
  PixelAhead(&x, &y, eye, side);
  EXPECT_GT(p.At(x, y).r, 90) << "beside the centre along y: " << p.At(x, y);
  const double above[3] = {6, 0, 2.2};
  PixelAhead(&x, &y, eye, above);
  EXPECT_LT(p.At(x, y).r, p.At(x, y).b) << "above the centre: " << p.At(x, y);
}

// A sphere above the ground casts a shadow away from the light, unless shadows are off.
class Shadow : public Screenshot, public ::testing::WithParamInterface<bool> {};

TEST_P(Shadow, FallsOnTheGroundAwayFromTheLightUnlessTurnedOff) {
  const bool shadows = GetParam();
  const double eye[3] = {0, 0, 6};
  const float hpr[3] = {0, -90, 0};
  const double centre[3] = {0, 0, 2};
  std::vector<std::string> options = {"-notex"};
  if (!shadows) options.push_back("-noshadows");
  const Picture p = Shoot(eye, hpr, [&centre](int) { dsDrawSphereD(centre, kIdentity, 0.5f); }, options);
  ASSERT_EQ(p.width, kWidth);
  // The light comes from (-0.5, -0.3, 1), so the shadow of the centre lies at (1, 0.6, 0).
  const double shadow[3] = {1.0, 0.6, 0.0};
  const double open_ground[3] = {-2.0, -2.0, 0.0};
  int x = 0;
  int y = 0;
  PixelBelow(&x, &y, eye, shadow);
  const Rgb in_shadow = p.At(x, y);
  PixelBelow(&x, &y, eye, open_ground);
  const Rgb lit = p.At(x, y);
  if (shadows) {
    EXPECT_LT(in_shadow.Sum(), lit.Sum() - 60) << "shadow " << in_shadow << ", ground " << lit;
  } else {
    EXPECT_NEAR(in_shadow.Sum(), lit.Sum(), 3) << "shadow " << in_shadow << ", ground " << lit;
  }
}

INSTANTIATE_TEST_SUITE_P(Options, Shadow, ::testing::Bool());

}  // namespace
