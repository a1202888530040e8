// stb_image_write encodes; the file is written here because stbi_write_png ignores the results
// of its fwrite and fclose, and reports a cut-short file as written.
#include "png_file.h"

#include <fcntl.h>
#include <stb_image_write.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace drawstuff {
namespace {

void Append(void* context, void* data, int size) {
  auto* bytes = static_cast<std::vector<unsigned char>*>(context);
  const auto* begin = static_cast<const unsigned char*>(data);
  bytes->insert(bytes->end(), begin, begin + size);
}

// Writes all of `bytes`; a signal that interrupts a write (the loop installs its stop handlers
// without restarting) only delays it.
bool WriteAll(int fd, const std::vector<unsigned char>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

bool WritePng(std::string* error, const RgbImage& image, const std::string& path) {
  if (image.width < 1 || image.height < 1) {
    *error = "no frame was drawn";
    return false;
  }
  std::vector<unsigned char> png;
  if (!stbi_write_png_to_func(Append, &png, image.width, image.height, 3, image.pixels.data(), image.width * 3)) {
    *error = "the picture could not be encoded";
    return false;
  }
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error = std::strerror(errno);
    return false;
  }
  struct stat info = {};
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  bool written = WriteAll(fd, png);
  int failure = written ? 0 : errno;
  if (close(fd) != 0 && written) {
    written = false;
    failure = errno;
  }
  if (written) return true;
  *error = std::strerror(failure);
  if (regular && unlink(path.c_str()) == 0) *error += " (the incomplete file was removed)";
  return false;
}

}  // namespace drawstuff
