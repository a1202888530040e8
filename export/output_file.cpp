#include "export/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "export/export_constants.h"
#include "export/input_error.h"

namespace {

// Temporary paths a signal handler may remove: plain arrays, since a handler may not allocate.
constexpr int kMaxPending = 16;
constexpr std::size_t kMaxPath = 4096;
char pending_paths[kMaxPending][kMaxPath];
volatile sig_atomic_t pending_used[kMaxPending];

void Remember(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.size() >= kMaxPath) return;
  for (int i = 0; i < kMaxPending; ++i) {
    if (pending_used[i]) continue;
    std::memcpy(pending_paths[i], text.c_str(), text.size() + 1);
    pending_used[i] = 1;
    return;
  }
}

void Forget(const std::filesystem::path& path) {
  for (int i = 0; i < kMaxPending; ++i)
    if (pending_used[i] && path.native() == pending_paths[i]) pending_used[i] = 0;
}

void RemovePendingAndDie(int signal_number) {
  for (int i = 0; i < kMaxPending; ++i)
    if (pending_used[i]) unlink(pending_paths[i]);
  // The default action reports the signal to whoever started us.
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

[[noreturn]] void Fail(const OutputFile& file, const char* doing, int error) {
  throw ExportError(file.final_path.string() + ": cannot " + doing + ": " + std::strerror(error));
}

}  // namespace

OutputFile CreateOutput(const std::filesystem::path& dir, const std::string& name) {
  OutputFile file;
  file.final_path = dir / name;
  file.temporary_path = dir / ("." + name + ".partial");
  Remember(file.temporary_path);
  file.fd = open(file.temporary_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file.fd < 0) {
    const int error = errno;
    Forget(file.temporary_path);
    throw ExportError(file.temporary_path.string() + ": cannot create: " + std::strerror(error));
  }
  file.block.resize(kWriteBlockBytes);
  return file;
}

void FlushBlock(OutputFile* file) {
  std::size_t done = 0;
  while (done < file->used) {
    const ssize_t wrote = write(file->fd, file->block.data() + done, file->used - done);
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
  for (OutputFile& file : *files) {
    if (std::rename(file.temporary_path.c_str(), file.final_path.c_str()) != 0) Fail(file, "rename into place", errno);
    Forget(file.temporary_path);
  }
  files->clear();
}

void DiscardOutputs(std::vector<OutputFile>* files) {
  for (OutputFile& file : *files) {
    if (file.fd >= 0) close(file.fd);
    file.fd = -1;
    unlink(file.temporary_path.c_str());
    Forget(file.temporary_path);
  }
  files->clear();
}

void RemoveOutputsOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemovePendingAndDie;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(signal_number, &action, nullptr);
  // A file size limit or a closed pipe then shows as a failed write, which is reported and
  // cleaned up like any other.
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}
