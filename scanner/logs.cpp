#include "scanner/logs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scanner/fixed_format.h"
#include "scanner/laser_fan.h"
#include "scanner/scan_pattern.h"
#include "world/geom_ids.h"

namespace {

constexpr const char* kLogFolder = "data";
constexpr const char* kMovementsName = "data/movements.txt";
constexpr const char* kLasercastsName = "data/lasercasts.txt";
// Room for one scan line: three numbers of at most 330 characters (the range and angles are small,
// but nothing here relies on it), three integers and the separators.
constexpr size_t kMaxScanLine = 3 * 330 + 3 * 12 + 6;

char* AppendCachedFixed6(char* out, std::vector<AngleText>* texts, int slot, double v) {
  if (static_cast<std::size_t>(slot) >= texts->size()) texts->resize(static_cast<std::size_t>(slot) + 1);
  AngleText& cached = (*texts)[static_cast<std::size_t>(slot)];
  if (cached.text.empty() || std::memcmp(&cached.value, &v, sizeof v) != 0) {
    char made[330];
    cached.value = v;
    cached.text.assign(made, AppendFixed6(made, v));
  }
  std::memcpy(out, cached.text.data(), cached.text.size());
  return out + cached.text.size();
}

// Opened for appending: nothing is emptied until the run has really begun (EmptyLogs).
int OpenForAppend(const char* name) {
  const int fd = open(name, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) std::fprintf(stderr, "cannot open log %s: %s\n", name, std::strerror(errno));
  return fd;
}

// The process holding a lock on the file of fd, from the kernel's list of locks; 0 when it
// cannot be found (another pid namespace, no /proc).
long LockHolder(int fd) {
  struct stat st;
  if (fstat(fd, &st) != 0) return 0;
  FILE* locks = std::fopen("/proc/locks", "r");
  if (locks == nullptr) return 0;
  long holder = 0;
  char line[256];
  while (holder == 0 && std::fgets(line, sizeof line, locks) != nullptr) {
    char kind[16];
    long pid = 0;
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
    // "1: FLOCK  ADVISORY  WRITE 1234 08:01:56789 0 EOF"; waiters carry "->" and are skipped.
    if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%lu", kind, &pid, &major, &minor, &inode) == 5 &&
        std::strcmp(kind, "FLOCK") == 0 && inode == st.st_ino && major == ::major(st.st_dev) &&
        minor == ::minor(st.st_dev))
      holder = pid;
  }
  std::fclose(locks);
  return holder;
}

// Takes the folder's lock through the movement log; a second run is told who holds it.
bool LockFolder(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  const int error = errno;
  char folder[PATH_MAX];
  if (realpath(kLogFolder, folder) == nullptr) std::snprintf(folder, sizeof folder, "%s", kLogFolder);
  if (error != EWOULDBLOCK) {
    std::fprintf(stderr, "cannot lock log %s: %s\n", kMovementsName, std::strerror(error));
    return false;
  }
  const long holder = LockHolder(fd);
  if (holder > 0) {
    std::fprintf(stderr, "another run (process %ld) is writing its logs in %s: nothing was changed\n", holder,
                 folder);
  } else {
    std::fprintf(stderr, "another run is writing its logs in %s: nothing was changed\n", folder);
  }
  return false;
}

bool IsRegularFile(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool Empty(int fd, const char* name) {
  if (fd < 0) return false;
  if (!IsRegularFile(fd)) return true;
  if (ftruncate(fd, 0) != 0) {
    std::fprintf(stderr, "cannot empty log %s: %s\n", name, std::strerror(errno));
    return false;
  }
  return true;
}

// Writes all of data, going on after a short write; returns 0 or the error that stopped it.
int WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0) {
      // A stop signal ends the run after this step: the step is still written whole.
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return EIO;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return 0;
}

// Cuts a log back to its length after the last whole step.
void CutBack(int fd, off_t length, const char* name) {
  if (fd < 0 || !IsRegularFile(fd)) return;
  if (ftruncate(fd, length) != 0)
    std::fprintf(stderr, "cannot cut log %s back to its last whole step: %s\n", name, std::strerror(errno));
}

bool Close(int& fd, const char* name) {
  if (fd < 0) return true;
  const bool closed = close(fd) == 0;
  if (!closed) std::fprintf(stderr, "error writing log %s: %s\n", name, std::strerror(errno));
  fd = -1;
  return closed;
}

}  // namespace

bool OpenLogs(Logs* logs) {
  *logs = Logs{};
  logs->movements_fd = OpenForAppend(kMovementsName);
  if (logs->movements_fd >= 0 && !LockFolder(logs->movements_fd)) Close(logs->movements_fd, kMovementsName);
  if (logs->movements_fd >= 0) logs->lasercasts_fd = OpenForAppend(kLasercastsName);
  if (logs->lasercasts_fd < 0) {
    Close(logs->movements_fd, kMovementsName);
    return false;
  }
  logs->movements_length = lseek(logs->movements_fd, 0, SEEK_END);
  logs->lasercasts_length = lseek(logs->lasercasts_fd, 0, SEEK_END);
  return true;
}

bool EmptyLogs(Logs* logs) {
  const bool movements = Empty(logs->movements_fd, kMovementsName);
  const bool lasercasts = Empty(logs->lasercasts_fd, kLasercastsName);
  if (movements) logs->movements_length = 0;
  if (lasercasts) logs->lasercasts_length = 0;
  // Old steps left in front of new ones would make logs of two runs: nothing more is written.
  if (!movements || !lasercasts) logs->failed = true;
  return movements && lasercasts;
}

bool LogStep(Logs* logs, const Movement& movement, const ScanPattern& pattern, const LaserFan& fan,
             const World& world) {
  if (logs->failed) return false;
  const double* motion = movement.motion;
  // Nine numbers: at most 9 * 330 characters with the separators.
  char line[10 * 330];
  char* end = AppendInt(line, movement.time);
  for (int k = 0; k < 4; ++k) {
    *end++ = '\t';
    end = AppendFixed6(end, motion[k]);
  }
  for (int k = 0; k < 3; ++k) {
    *end++ = '\t';
    end = AppendFixed6(end, movement.pos[k]);
  }
  *end++ = '\t';
  end = AppendFixed6(end, movement.theta);
  *end++ = '\n';

  std::vector<char>& block = logs->block;
  if (block.size() < kMaxScanLine) block.resize(kMaxScanLine);
  char time[16];
  char* time_end = AppendInt(time, movement.time);
  *time_end++ = '\t';
  // Neighbouring rays mostly hit the same geom: remember the last identifier looked up.
  dGeomID last_geom = nullptr;
  int last_id = 0;
  char* out = block.data();
  const int rays = RaysPerStep(pattern);
  for (int k = 0; k < rays; ++k) {
    // The block grows as it fills: a large pattern's block is only as large as its text.
    if (static_cast<size_t>(block.data() + block.size() - out) < kMaxScanLine) {
      const size_t used = static_cast<size_t>(out - block.data());
      block.resize(2 * block.size());
      out = block.data() + used;
    }
    const LaserRay* record = &fan.records[k];
    if (record->hit_geom != last_geom) {
      last_geom = record->hit_geom;
      last_id = GeomId(world, last_geom);
    }
    const AngleSlots slots = RayAngleSlots(pattern, movement.time, k);
    std::memcpy(out, time, time_end - time);
    out += time_end - time;
    out = AppendCachedFixed6(out, &logs->azimuth_texts, slots.azimuth, record->azimuth);
    *out++ = '\t';
    out = AppendCachedFixed6(out, &logs->elevation_texts, slots.elevation, record->elevation);
    *out++ = '\t';
    out = AppendFixed6(out, record->range);
    *out++ = '\t';
    out = AppendInt(out, record->category);
    *out++ = '\t';
    out = AppendInt(out, last_id);
    *out++ = '\n';
  }

  const size_t line_size = static_cast<size_t>(end - line);
  const size_t block_size = static_cast<size_t>(out - block.data());
  const char* failed_name = kMovementsName;
  int error = WriteAll(logs->movements_fd, line, line_size);
  if (error == 0) {
    failed_name = kLasercastsName;
    error = WriteAll(logs->lasercasts_fd, block.data(), block_size);
  }
  if (error == 0) {
    logs->movements_length += static_cast<off_t>(line_size);
    logs->lasercasts_length += static_cast<off_t>(block_size);
    return true;
  }
  std::fprintf(stderr, "cannot write log %s: %s\n", failed_name, std::strerror(error));
  CutBack(logs->movements_fd, logs->movements_length, kMovementsName);
  CutBack(logs->lasercasts_fd, logs->lasercasts_length, kLasercastsName);
  logs->failed = true;
  return false;
}

bool CloseLogs(Logs* logs) {
  const bool movements = Close(logs->movements_fd, kMovementsName);
  const bool lasercasts = Close(logs->lasercasts_fd, kLasercastsName);
  return movements && lasercasts && !logs->failed;
}
