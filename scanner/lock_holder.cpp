/*
 * Finds the process holding an flock on fd's file: it scans /proc/locks for a FLOCK line whose
 * device and inode match fstat of fd and returns the first such pid. It returns 0 when fstat or
 * the open fails, or when no line matches.
 */
#include "scanner/lock_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstring>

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
    // The line's device numbers are hexadecimal, read by %x and compared with the major and minor
    // of st_dev.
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
