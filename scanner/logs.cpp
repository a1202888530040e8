#include "scanner/logs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "scanner/fixed_format.h"
#include "scanner/laser_fan.h"
#include "scanner/lock_holder.h"
#include "scanner/scan_pattern.h"
#include "scanner/scanner_constants.h"
#include "world/geom_ids.h"

namespace {

constexpr const char* kLogFolder = "data";
constexpr const char* kMovementsName = "data/movements.txt";
constexpr const char* kLasercastsName = "data/lasercasts.txt";

std::string InFolder(const std::string& folder, const char* name) {
  return folder.empty() ? std::string(name) : folder + "/" + name;
}
// Room for one number as AppendFixed6 writes it (the range and angles are small, but nothing here
// relies on it), and for one scan line: three such numbers, three integers and the separators.
constexpr size_t kMaxNumberText = 330;
constexpr size_t kMaxScanLine = 3 * kMaxNumberText + 3 * 12 + 6;

char* AppendCachedFixed6(char* out, std::vector<AngleText>* texts, int slot, double v) {
  if (static_cast<std::size_t>(slot) >= texts->size()) texts->resize(static_cast<std::size_t>(slot) + 1);
  AngleText& cached = (*texts)[static_cast<std::size_t>(slot)];
  if (cached.text.empty() || std::memcmp(&cached.value, &v, sizeof v) != 0) {
    char made[kMaxNumberText];
    cached.value = v;
    cached.text.assign(made, AppendFixed6(made, v));
  }
  std::memcpy(out, cached.text.data(), cached.text.size());
  return out + cached.text.size();
}

// As AppendCachedFixed6 without changing the cache: the cached text when it is the angle's, else
// the angle formatted here. For threads that share one cache.
char* AppendFixed6FromCache(char* out, const std::vector<AngleText>& texts, int slot, double v) {
  if (static_cast<std::size_t>(slot) < texts.size()) {
    const AngleText& cached = texts[static_cast<std::size_t>(slot)];
    if (!cached.text.empty() && std::memcmp(&cached.value, &v, sizeof v) == 0) {
      std::memcpy(out, cached.text.data(), cached.text.size());
      return out + cached.text.size();
    }
  }
  return AppendFixed6(out, v);
}

// The scan lines of rays [first, end) of the step into *block from its start, the block grown as
// it fills; returns their size. `prefix` is the line's start: the time and a tab. With
// `fill_cache` the angle texts are made into the logs' caches; without, the caches are only
// read, so that several threads may format at once.
size_t FormatScanLines(Logs* logs, std::vector<char>* block, std::string_view prefix, int32_t time,
                       const ScanPattern& pattern, const LaserFan& fan, const World& world, int first, int end,
                       bool fill_cache) {
  if (block->size() < kMaxScanLine) block->resize(kMaxScanLine);
  // Neighbouring rays mostly hit the same geom: remember the last identifier looked up.
  dGeomID last_geom = nullptr;
  int last_id = 0;
  // Neighbouring rays that hit nothing log the same range: its text is kept (by the value's bits,
  // so that -0 and 0 stay apart).
  uint64_t last_range_bits = 0;
  char last_range_text[kMaxNumberText];
  std::size_t last_range_size = 0;
  char* out = block->data();
  for (int k = first; k < end; ++k) {
    // The block grows as it fills: a large pattern's block is only as large as its text.
    if (static_cast<size_t>(block->data() + block->size() - out) < kMaxScanLine) {
      const size_t used = static_cast<size_t>(out - block->data());
      block->resize(2 * block->size());
      out = block->data() + used;
    }
    const LaserRay* record = &fan.records[k];
    if (record->hit_geom != last_geom) {
      last_geom = record->hit_geom;
      last_id = GeomId(world, last_geom);
    }
    const AngleSlots slots = RayAngleSlots(pattern, time, k);
    std::memcpy(out, prefix.data(), prefix.size());
    out += prefix.size();
    if (fill_cache) {
      out = AppendCachedFixed6(out, &logs->azimuth_texts, slots.azimuth, record->azimuth);
      *out++ = '\t';
      out = AppendCachedFixed6(out, &logs->elevation_texts, slots.elevation, record->elevation);
    } else {
      out = AppendFixed6FromCache(out, logs->azimuth_texts, slots.azimuth, record->azimuth);
      *out++ = '\t';
      out = AppendFixed6FromCache(out, logs->elevation_texts, slots.elevation, record->elevation);
    }
    *out++ = '\t';
    const uint64_t range_bits = std::bit_cast<uint64_t>(record->range);
    if (last_range_size == 0 || range_bits != last_range_bits) {
      char* text_end = AppendFixed6(last_range_text, record->range);
      last_range_size = static_cast<std::size_t>(text_end - last_range_text);
      last_range_bits = range_bits;
    }
    std::memcpy(out, last_range_text, last_range_size);
    out += last_range_size;
    *out++ = '\t';
    out = AppendInt(out, record->category);
    *out++ = '\t';
    out = AppendInt(out, last_id);
    *out++ = '\n';
  }
  return static_cast<size_t>(out - block->data());
}

// Opened for appending: nothing is emptied until the run has really begun (EmptyLogs).
int OpenForAppend(const Logs& logs, const std::string& name) {
  const int fd = open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) std::fprintf(logs.messages, "cannot open log %s: %s\n", name.c_str(), std::strerror(errno));
  return fd;
}

// Takes the folder's lock through the movement log; a second run is told who holds it.
bool LockFolder(const Logs& logs, int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  const int error = errno;
  const std::string log_folder = InFolder(logs.folder, kLogFolder);
  char folder[PATH_MAX];
  if (realpath(log_folder.c_str(), folder) == nullptr) std::snprintf(folder, sizeof folder, "%s", log_folder.c_str());
  if (error != EWOULDBLOCK) {
    std::fprintf(logs.messages, "cannot lock log %s: %s\n", logs.movements_name.c_str(), std::strerror(error));
    return false;
  }
  const long holder = LockHolder(fd);
  if (holder > 0) {
    std::fprintf(logs.messages, "another run (process %ld) is writing its logs in %s: nothing was changed\n", holder,
                 folder);
  } else {
    std::fprintf(logs.messages, "another run is writing its logs in %s: nothing was changed\n", folder);
  }
  return false;
}

bool IsRegularFile(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool Empty(const Logs& logs, int fd, const std::string& name) {
  if (fd < 0) return false;
  if (!IsRegularFile(fd)) return true;
  if (ftruncate(fd, 0) != 0) {
    std::fprintf(logs.messages, "cannot empty log %s: %s\n", name.c_str(), std::strerror(errno));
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
void CutBack(const Logs& logs, int fd, off_t length, const std::string& name) {
  if (fd < 0 || !IsRegularFile(fd)) return;
  if (ftruncate(fd, length) != 0)
    std::fprintf(logs.messages, "cannot cut log %s back to its last whole step: %s\n", name.c_str(),
                 std::strerror(errno));
}

bool Close(const Logs& logs, int& fd, const std::string& name) {
  if (fd < 0) return true;
  const bool closed = close(fd) == 0;
  if (!closed) std::fprintf(logs.messages, "error writing log %s: %s\n", name.c_str(), std::strerror(errno));
  fd = -1;
  return closed;
}

}  // namespace

bool OpenLogs(Logs* logs, const std::string& folder, FILE* messages) {
  *logs = Logs{};
  logs->folder = folder;
  logs->movements_name = InFolder(folder, kMovementsName);
  logs->lasercasts_name = InFolder(folder, kLasercastsName);
  logs->messages = messages;
  logs->movements_fd = OpenForAppend(*logs, logs->movements_name);
  if (logs->movements_fd >= 0 && !LockFolder(*logs, logs->movements_fd))
    Close(*logs, logs->movements_fd, logs->movements_name);
  if (logs->movements_fd >= 0) logs->lasercasts_fd = OpenForAppend(*logs, logs->lasercasts_name);
  if (logs->lasercasts_fd < 0) {
    Close(*logs, logs->movements_fd, logs->movements_name);
    return false;
  }
  logs->movements_length = lseek(logs->movements_fd, 0, SEEK_END);
  logs->lasercasts_length = lseek(logs->lasercasts_fd, 0, SEEK_END);
  return true;
}

bool EmptyLogs(Logs* logs) {
  const bool movements = Empty(*logs, logs->movements_fd, logs->movements_name);
  const bool lasercasts = Empty(*logs, logs->lasercasts_fd, logs->lasercasts_name);
  if (movements) logs->movements_length = 0;
  if (lasercasts) logs->lasercasts_length = 0;
  // Old steps left in front of new ones would make logs of two runs: nothing more is written.
  if (!movements || !lasercasts) logs->failed = true;
  return movements && lasercasts;
}

bool LogStep(Logs* logs, const Movement& movement, const ScanPattern& pattern, const LaserFan& fan,
             const World& world, const LogThreads& threads) {
  if (logs->discard) return true;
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

  char time[16];
  char* time_end = AppendInt(time, movement.time);
  *time_end++ = '\t';
  const std::string_view prefix(time, static_cast<size_t>(time_end - time));
  const int rays = RaysPerStep(pattern);
  std::vector<char>& block = logs->block;
  size_t block_size = 0;
  // The first step fills the angle caches on one thread; later ones share them, read only.
  const bool shared = threads.count > 1 && threads.run && !logs->azimuth_texts.empty();
  if (!shared) {
    block_size = FormatScanLines(logs, &block, prefix, movement.time, pattern, fan, world, 0, rays, true);
  } else {
    // Stretches taken in turn by whichever thread is free, so that a thread slow to start costs
    // the others nothing; the first stretch goes straight into the block.
    const int stretches = (rays + kRaysPerStretch - 1) / kRaysPerStretch;
    if (static_cast<int>(logs->part_blocks.size()) < stretches) {
      logs->part_blocks.resize(static_cast<size_t>(stretches));
      logs->part_sizes.resize(static_cast<size_t>(stretches));
    }
    std::vector<size_t>& sizes = logs->part_sizes;
    std::atomic<int> next{0};
    threads.run([&](int) {
      for (int stretch; (stretch = next.fetch_add(1, std::memory_order_relaxed)) < stretches;) {
        std::vector<char>* into = stretch == 0 ? &block : &logs->part_blocks[static_cast<size_t>(stretch)];
        const int first = stretch * kRaysPerStretch;
        const int last = std::min(rays, first + kRaysPerStretch);
        sizes[static_cast<size_t>(stretch)] =
            FormatScanLines(logs, into, prefix, movement.time, pattern, fan, world, first, last, false);
      }
    });
    // One block, written at once as on one thread.
    size_t total = 0;
    for (int stretch = 0; stretch < stretches; ++stretch) total += sizes[static_cast<size_t>(stretch)];
    if (block.size() < total) block.resize(total);
    block_size = sizes[0];
    for (int stretch = 1; stretch < stretches; ++stretch) {
      std::memcpy(block.data() + block_size, logs->part_blocks[static_cast<size_t>(stretch)].data(),
                  sizes[static_cast<size_t>(stretch)]);
      block_size += sizes[static_cast<size_t>(stretch)];
    }
  }

  const size_t line_size = static_cast<size_t>(end - line);
  const std::string* failed_name = &logs->movements_name;
  int error = WriteAll(logs->movements_fd, line, line_size);
  if (error == 0) {
    failed_name = &logs->lasercasts_name;
    error = WriteAll(logs->lasercasts_fd, block.data(), block_size);
  }
  if (error == 0) {
    logs->movements_length += static_cast<off_t>(line_size);
    logs->lasercasts_length += static_cast<off_t>(block_size);
    return true;
  }
  std::fprintf(logs->messages, "cannot write log %s: %s\n", failed_name->c_str(), std::strerror(error));
  CutBack(*logs, logs->movements_fd, logs->movements_length, logs->movements_name);
  CutBack(*logs, logs->lasercasts_fd, logs->lasercasts_length, logs->lasercasts_name);
  logs->failed = true;
  return false;
}

bool CloseLogs(Logs* logs) {
  const bool movements = Close(*logs, logs->movements_fd, logs->movements_name);
  const bool lasercasts = Close(*logs, logs->lasercasts_fd, logs->lasercasts_name);
  return movements && lasercasts && !logs->failed;
}
