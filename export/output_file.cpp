#include "export/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "export/export_constants.h"
#include "export/input_error.h"
#include "export/signal_cleanup.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const OutputFile& file, const char* doing, int error) {
  throw ExportError(file.final_path.string() + ": cannot " + doing + ": " + std::strerror(error));
}

// The mode an output gets, as a file made with open(..., 0666) would: mkstemp makes it 0600.
mode_t OutputMode() {
  static const mode_t mode = [] {
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

// An output's state while the set is put in place.
struct Swap {
  OutputFile* file;
  fs::path backup;  // a second link to the file the output replaces; empty when there was none
  bool renamed = false;
};

// A link to `path` under a name no file has, beside it.
bool LinkBackup(const fs::path& path, fs::path* backup) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path name = path.parent_path() / ("." + path.filename().string() + "." + std::to_string(getpid()) +
                                                "-" + std::to_string(attempt) + ".previous");
    if (link(path.c_str(), name.c_str()) == 0) {
      *backup = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

// Takes back every output renamed so far and drops the backups.
void RollBack(std::vector<Swap>* swaps) {
  for (Swap& swap : *swaps) {
    if (swap.renamed) {
      if (!swap.backup.empty()) {
        std::rename(swap.backup.c_str(), swap.file->final_path.c_str());
        swap.backup.clear();
      } else {
        unlink(swap.file->final_path.c_str());
      }
    }
    if (!swap.backup.empty()) unlink(swap.backup.c_str());
  }
}

}  // namespace

OutputFile CreateOutput(const fs::path& dir, const std::string& name) {
  OutputFile file;
  file.final_path = dir / name;
  std::string pattern = (dir / ("." + name + ".XXXXXX.partial")).native();
  const mode_t mode = OutputMode();
  // A stop between making the file and remembering it would leave it behind: none comes between.
  const sigset_t stops = CleanupSignals();
  sigset_t before;
  sigprocmask(SIG_BLOCK, &stops, &before);
  // mkostemps creates with O_EXCL: an existing name, a link among them, is never opened.
  file.fd = mkostemps(pattern.data(), static_cast<int>(std::strlen(".partial")), O_CLOEXEC);
  const int create_error = errno;
  if (file.fd >= 0) {
    file.temporary_path = pattern;
    RemoveFileOnSignal(file.temporary_path);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (file.fd < 0)
    throw ExportError(file.final_path.string() + ": cannot create its temporary file in " + dir.string() + ": " +
                      std::strerror(create_error));
  if (fchmod(file.fd, mode) != 0) {
    const int error = errno;
    close(file.fd);
    unlink(file.temporary_path.c_str());
    KeepOnSignal(file.temporary_path);
    Fail(file, "set the mode of its temporary file", error);
  }
  return file;
}

void MakeRoom(OutputFile* file, std::size_t size) {
  FlushBlock(file);
  if (size <= file->capacity) return;
  file->capacity = std::max(kWriteBlockBytes, size);
  file->block.reset(new char[file->capacity]);
}

void FlushBlock(OutputFile* file) {
  std::size_t done = 0;
  while (done < file->used) {
    const ssize_t wrote = write(file->fd, file->block.get() + done, file->used - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) Fail(*file, "write", errno);
    done += static_cast<std::size_t>(wrote);
  }
  file->written += file->used;
  file->used = 0;
}

void FinishOutput(OutputFile* file) {
  FlushBlock(file);
  const int fd = file->fd;
  file->fd = -1;
  if (close(fd) != 0) Fail(*file, "write", errno);
}

void CommitOutputs(std::vector<OutputFile>* files) {
  // What can be seen before anything changes: a final name taken by a folder.
  for (OutputFile& file : *files) {
    struct stat st {};
    if (lstat(file.final_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      Fail(file, "replace it (a folder of that name is in the way)", EISDIR);
  }
  const sigset_t stops = CleanupSignals();
  sigprocmask(SIG_BLOCK, &stops, nullptr);
  std::vector<Swap> swaps;
  for (OutputFile& file : *files) {
    Swap swap{&file, {}};
    struct stat st {};
    if (lstat(file.final_path.c_str(), &st) == 0 && !LinkBackup(file.final_path, &swap.backup)) {
      const int error = errno;
      RollBack(&swaps);
      sigprocmask(SIG_UNBLOCK, &stops, nullptr);
      Fail(file, "keep the file it replaces until the export is in place", error);
    }
    swaps.push_back(swap);
  }
  for (Swap& swap : swaps) {
    if (std::rename(swap.file->temporary_path.c_str(), swap.file->final_path.c_str()) != 0) {
      const int error = errno;
      RollBack(&swaps);
      sigprocmask(SIG_UNBLOCK, &stops, nullptr);
      Fail(*swap.file, "rename into place", error);
    }
    swap.renamed = true;
  }
  // A stop that came while the outputs were renamed takes them all back; unblocking delivers it.
  sigset_t pending;
  sigpending(&pending);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (!sigismember(&pending, signal_number)) continue;
    RollBack(&swaps);
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
    // Not reached while the stop's handler is installed: it ends the process.
    throw ExportError("stopped by signal " + std::to_string(signal_number) + " while the outputs were put in place");
  }
  for (Swap& swap : swaps) {
    if (!swap.backup.empty()) unlink(swap.backup.c_str());
    KeepOnSignal(swap.file->temporary_path);
  }
  files->clear();
}

void DiscardOutputs(std::vector<OutputFile>* files) {
  for (OutputFile& file : *files) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    unlink(file.temporary_path.c_str());
    KeepOnSignal(file.temporary_path);
  }
  files->clear();
}
