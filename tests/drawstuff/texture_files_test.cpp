// Reading the texture files, the ones the build paints and broken ones.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ppm_image.h"
#include "texture_files.h"

namespace drawstuff {
namespace {

namespace fs = std::filesystem;

// Each test gets its own directory holding copies of the three built textures. A test can then
// spoil one file while the other two still load. The test's name in the path keeps tests from
// sharing a directory.
class TextureDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("drawstuff_textures_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier run with the same process id and test name left, so each test
    // starts from the three good copies alone.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* name : {"sky.ppm", "ground.ppm", "wood.ppm"}) {
      fs::copy_file(fs::path(DRAWSTUFF_TEST_TEXTURES) / name, dir_ / name);
    }
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Binary and truncating, so the bytes land exactly as given (NULs, no final line feed) and
  // replace the copied texture of that name.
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
    // Three bytes per pixel with no padding: a 64 x 64 picture holds 64 * 64 * 3 = 12288 bytes.
    EXPECT_EQ(image->pixels.size(), static_cast<size_t>(image->width) * image->height * 3);
  }
  // The sky is mostly blue, the ground mostly green.
  long sky[3] = {};
  long ground[3] = {};
  // The pixels are interleaved red, green, blue, so i % 3 picks the channel. Index 0 sums red, 1
  // green and 2 blue over the whole picture.
  for (size_t i = 0; i < textures.sky.pixels.size(); ++i) sky[i % 3] += textures.sky.pixels[i];
  for (size_t i = 0; i < textures.ground.pixels.size(); ++i) ground[i % 3] += textures.ground.pixels[i];
  EXPECT_GT(sky[2], sky[0]);
  EXPECT_GT(ground[1], ground[2]);
}

TEST_F(TextureDirectory, ReadsCommentsAndTwoByteSamples) {
  // A maxval of 65535 makes each sample two bytes, most significant first as PPM has it. The test
  // expects 0xffff to read as 255, 0x8000 as 128 and 0x0000 as 0. The comment line after the magic
  // number must be skipped for the size to parse.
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
  const char* contents;  // null: the file is missing; "<dir>": a directory of that name
  const char* reason;    // what the message says after the file's name
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.file << ": " << c.reason; }

// Joins the fixture with a parameter, so every broken case starts from three good textures and
// only the named file differs.
class BrokenTexture : public TextureDirectory, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenTexture, IsRefusedWithTheFullPathAndTheReason) {
  const BrokenCase& c = GetParam();
  // The good copy goes first. A null contents then leaves the file missing, and "<dir>" can make a
  // directory in its place.
  fs::remove(dir_ / c.file);
  if (c.contents && std::string(c.contents) == "<dir>") {
    fs::create_directory(dir_ / c.file);
  } else if (c.contents) {
    Write(c.file, c.contents);
  }
  SceneTextures textures;
  std::string error;
  // The other two textures are good, so the refusal and its message must come from c.file.
  EXPECT_FALSE(LoadSceneTextures(&textures, &error, dir_.c_str()));
  // The message must hold the full path in quotes, then ": ", then the reason.
  EXPECT_NE(error.find("\"" + (dir_ / c.file).string() + "\": " + c.reason), std::string::npos) << error;
}

// At maxval 65535 a pixel takes 6 bytes. 4096 x 4096 pixels need 4096 * 4096 * 6 = 100663296
// bytes, which the last message names while only the four bytes "abcd" follow. The 16384 case is
// refused by its size before any such memory is taken.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenTexture,
    ::testing::Values(BrokenCase{"sky.ppm", nullptr, "No such file or directory"},
                      BrokenCase{"ground.ppm", nullptr, "No such file"}, BrokenCase{"wood.ppm", nullptr, "No such file"},
                      BrokenCase{"sky.ppm", "P6\n4 4\n255\nshort", "file is cut short"},
                      BrokenCase{"ground.ppm", "P3\n1 1\n255\n1 2 3\n", "not a binary PPM (P6) file"},
                      BrokenCase{"wood.ppm", "", "not a binary PPM (P6) file"},
                      BrokenCase{"sky.ppm", "P6\n0 4\n255\n", "unsupported PPM size"},
                      BrokenCase{"sky.ppm", "P6\n4 4\n0\n", "unsupported PPM size"},
                      BrokenCase{"sky.ppm", "P6 four four 255\n", "malformed PPM header"},
                      BrokenCase{"sky.ppm", "<dir>", "it is a directory"},
                      // A few bytes claiming a huge picture are refused before its memory is taken.
                      BrokenCase{"sky.ppm", "P6\n16384 16384\n65535\nabcd",
                                 "the picture is 16384 x 16384 pixels; a texture may be at most 4096 x 4096"},
                      BrokenCase{"sky.ppm", "P6\n4096 4096\n65535\nabcd",
                                 "file is cut short: the header says 4096 x 4096 pixels, 100663296 bytes, but only 4 follow"}));

TEST_F(TextureDirectory, APipeNamedLikeATextureIsRefusedWithoutWaitingForAWriter) {
  fs::remove(dir_ / "ground.ppm");
  // A FIFO opened for reading waits until a writer opens it. The loader must refuse it by its
  // type, or this test would hang.
  ASSERT_EQ(mkfifo((dir_ / "ground.ppm").c_str(), 0600), 0);
  SceneTextures textures;
  std::string error;
  EXPECT_FALSE(LoadSceneTextures(&textures, &error, dir_.c_str()));
  EXPECT_NE(error.find("ground.ppm\": it is not a regular file"), std::string::npos) << error;
}

}  // namespace
}  // namespace drawstuff
