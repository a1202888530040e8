#include "batch/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace batch {

std::string SizeText(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MB";
  return std::to_string(bytes) + " bytes";
}

namespace {

// The file opened for reading when it is a regular file of at most `max_bytes`, else -1 with the
// reason in `error`. The caller closes it.
int OpenBoundedFile(std::string* error, const std::filesystem::path& path, std::size_t max_bytes) {
  // O_NONBLOCK: opening a FIFO that no one writes to returns at once instead of waiting.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno == ENOENT ? std::string("does not exist") : std::string("cannot be opened: ") + std::strerror(errno);
    return -1;
  }
  struct stat info = {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    *error = S_ISDIR(info.st_mode) ? "is a directory" : "is not a regular file (a device or a pipe is refused)";
    return -1;
  }
  if (static_cast<unsigned long long>(info.st_size) > max_bytes) {
    close(fd);
    *error = "is larger than " + SizeText(max_bytes);
    return -1;
  }
  return fd;
}

}  // namespace

bool CheckBoundedFile(std::string* error, const std::filesystem::path& path, std::size_t max_bytes) {
  const int fd = OpenBoundedFile(error, path, max_bytes);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool ReadBoundedFile(std::string* text, std::string* error, const std::filesystem::path& path, std::size_t max_bytes) {
  const int fd = OpenBoundedFile(error, path, max_bytes);
  if (fd < 0) return false;
  const std::string too_large = "is larger than " + SizeText(max_bytes);
  std::string contents;
  struct stat info = {};
  if (fstat(fd, &info) == 0) contents.reserve(static_cast<std::size_t>(info.st_size));
  // The file may grow while it is read: read at most one byte past the limit to know.
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = std::string("cannot be read: ") + std::strerror(errno);
      close(fd);
      return false;
    }
    if (contents.size() + static_cast<std::size_t>(got) > max_bytes) {
      close(fd);
      *error = too_large;
      return false;
    }
    contents.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  *text = std::move(contents);
  return true;
}

}  // namespace batch

namespace batch {

bool WriteFileWhole(const std::filesystem::path& path, std::string_view text) {
  const std::filesystem::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(partial, path, ec);
  return !ec;
}

}  // namespace batch
