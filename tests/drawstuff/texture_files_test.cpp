// Reading the texture files, the ones the build paints and broken ones.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ppm_image.h"
#include "texture_files.h"

namespace drawstuff {
namespace {

namespace fs = std::filesystem;

class TextureDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("drawstuff_textures_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* name : {"sky.ppm", "ground.ppm", "wood.ppm"}) {
      fs::copy_file(fs::path(DRAWSTUFF_TEST_TEXTURES) / name, dir_ / name);
    }
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const char* name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary | std::ios::trunc) << bytes;
  }
  fs::path dir_;
};

TEST(BuiltTextures, AreThreeReadableColourPictures) {
  SceneTextures textures;
  std::string error;
  ASSERT_TRUE(LoadSceneTextures(&textures, &error, DRAWSTUFF_TEST_TEXTURES)) << error;
  for (const RgbImage* image : {&textures.sky, &textures.ground, &textures.wood}) {
    EXPECT_GE(image->width, 64);
    EXPECT_GE(image->height, 64);
    EXPECT_EQ(image->pixels.size(), static_cast<size_t>(image->width) * image->height * 3);
  }
  // The sky is mostly blue, the ground mostly green.
  long sky[3] = {};
  long ground[3] = {};
  for (size_t i = 0; i < textures.sky.pixels.size(); ++i) sky[i % 3] += textures.sky.pixels[i];
  for (size_t i = 0; i < textures.ground.pixels.size(); ++i) ground[i % 3] += textures.ground.pixels[i];
  EXPECT_GT(sky[2], sky[0]);
  EXPECT_GT(ground[1], ground[2]);
}

TEST_F(TextureDirectory, ReadsCommentsAndTwoByteSamples) {
  Write("wood.ppm", std::string("P6\n# made by hand\n1 1\n65535\n") + std::string("\xff\xff\x80\x00\x00\x00", 6));
  RgbImage image;
  std::string error;
  ASSERT_TRUE(ReadPpm(&image, &error, (dir_ / "wood.ppm").string())) << error;
  ASSERT_EQ(image.pixels.size(), 3u);
  EXPECT_EQ(image.pixels[0], 255);
  EXPECT_EQ(image.pixels[1], 128);
  EXPECT_EQ(image.pixels[2], 0);
}

struct BrokenCase {
  const char* file;
  const char* contents;  // null: the file is missing
};

class BrokenTexture : public TextureDirectory, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenTexture, IsRefusedWithTheFullPath) {
  const BrokenCase& c = GetParam();
  if (c.contents) {
    Write(c.file, c.contents);
  } else {
    fs::remove(dir_ / c.file);
  }
  SceneTextures textures;
  std::string error;
  EXPECT_FALSE(LoadSceneTextures(&textures, &error, dir_.c_str()));
  EXPECT_NE(error.find((dir_ / c.file).string()), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenTexture,
                         ::testing::Values(BrokenCase{"sky.ppm", nullptr}, BrokenCase{"ground.ppm", nullptr},
                                           BrokenCase{"wood.ppm", nullptr},
                                           BrokenCase{"sky.ppm", "P6\n4 4\n255\nshort"},
                                           BrokenCase{"ground.ppm", "P3\n1 1\n255\n1 2 3\n"},
                                           BrokenCase{"wood.ppm", ""},
                                           BrokenCase{"sky.ppm", "P6\n0 4\n255\n"},
                                           BrokenCase{"sky.ppm", "P6\n4 4\n0\n"},
                                           BrokenCase{"sky.ppm", "P6 four four 255\n"}));

}  // namespace
}  // namespace drawstuff
