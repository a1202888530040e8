// A reader of our own: the PNM loader in Debian's stb_image accepts truncated files and
// leaves the missing pixels uninitialised, and a texture file cut short must be refused.
#include "ppm_image.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "drawstuff_constants.h"

namespace drawstuff {
namespace {

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<FILE, FileCloser>;

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Skips white space and '#' comments, then reads a decimal number.
bool ReadHeaderNumber(long* value, FILE* file) {
  int c = std::fgetc(file);
  for (;;) {
    while (c != EOF && IsSpace(c)) c = std::fgetc(file);
    if (c != '#') break;
    while (c != EOF && c != '\n') c = std::fgetc(file);
  }
  if (c < '0' || c > '9') return false;
  long number = 0;
  while (c >= '0' && c <= '9') {
    number = number * 10 + (c - '0');
    if (number > 1000000) return false;
    c = std::fgetc(file);
  }
  // Exactly one white-space character ends the number (and, after the maximum, the header).
  if (!IsSpace(c)) return false;
  *value = number;
  return true;
}

}  // namespace

bool ReadPpm(RgbImage* image, std::string* error, const std::string& path) {
  // Checked before opening: opening a pipe would wait for a writer.
  struct stat info = {};
  if (stat(path.c_str(), &info) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  if (S_ISDIR(info.st_mode)) {
    *error = "it is a directory";
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = "it is not a regular file";
    return false;
  }
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *error = std::strerror(errno);
    return false;
  }
  char magic[2] = {};
  if (std::fread(magic, 1, 2, file.get()) != 2 || magic[0] != 'P' || magic[1] != '6') {
    *error = "not a binary PPM (P6) file";
    return false;
  }
  long width = 0;
  long height = 0;
  long maximum = 0;
  if (!ReadHeaderNumber(&width, file.get()) || !ReadHeaderNumber(&height, file.get()) ||
      !ReadHeaderNumber(&maximum, file.get())) {
    *error = "malformed PPM header";
    return false;
  }
  if (width < 1 || height < 1 || maximum < 1 || maximum > 65535) {
    *error = "unsupported PPM size " + std::to_string(width) + " x " + std::to_string(height) +
             " or maximum value " + std::to_string(maximum);
    return false;
  }
  if (width > kMaxTextureSide || height > kMaxTextureSide) {
    *error = "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels; a texture may be at most " + std::to_string(kMaxTextureSide) + " x " +
             std::to_string(kMaxTextureSide);
    return false;
  }
  const size_t samples = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
  const size_t bytes_per_sample = maximum > 255 ? 2 : 1;
  const size_t needed = samples * bytes_per_sample;
  // The header is believed only as far as the file bears it out: a few bytes claiming a large
  // picture must not cost the memory of one.
  struct stat opened = {};
  const long header_end = std::ftell(file.get());
  if (fstat(fileno(file.get()), &opened) != 0 || header_end < 0) {
    *error = std::strerror(errno);
    return false;
  }
  const size_t present = opened.st_size > header_end ? static_cast<size_t>(opened.st_size - header_end) : 0;
  if (present < needed) {
    *error = "file is cut short: the header says " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels, " + std::to_string(needed) + " bytes, but only " + std::to_string(present) + " follow";
    return false;
  }
  std::vector<std::uint8_t> raw(needed);
  if (std::fread(raw.data(), 1, raw.size(), file.get()) != raw.size()) {
    *error = std::ferror(file.get()) ? std::string(std::strerror(errno)) : "file is cut short";
    return false;
  }
  image->width = static_cast<int>(width);
  image->height = static_cast<int>(height);
  image->pixels.resize(samples);
  for (size_t i = 0; i < samples; ++i) {
    const long sample = bytes_per_sample == 2 ? (raw[2 * i] << 8) | raw[2 * i + 1] : raw[i];
    image->pixels[i] = static_cast<std::uint8_t>((std::min(sample, maximum) * 255 + maximum / 2) / maximum);
  }
  return true;
}

bool WritePpm(const RgbImage& image, const std::string& path) {
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return false;
  std::fprintf(file.get(), "P6\n%d %d\n255\n", image.width, image.height);
  const size_t written = std::fwrite(image.pixels.data(), 1, image.pixels.size(), file.get());
  const bool ok = written == image.pixels.size() && std::fflush(file.get()) == 0;
  return ok;
}

}  // namespace drawstuff
