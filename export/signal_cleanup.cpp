/*
 * Keeps a fixed table of up to 32 paths to delete if the process is stopped by SIGINT, SIGTERM,
 * SIGHUP or SIGQUIT. The handler removes them and then dies by the same signal. Registering fills
 * a free slot, and KeepOnSignal frees every slot holding that path.
 */
#include "export/signal_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

constexpr int kMaxPaths = 32;
constexpr std::size_t kMaxPath = 4096;
char paths[kMaxPaths][kMaxPath];
volatile sig_atomic_t kinds[kMaxPaths];  // 0 free, 1 a file, 2 a folder
constexpr sig_atomic_t kFile = 1, kFolder = 2;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void Remember(const std::filesystem::path& path, sig_atomic_t kind) {
  const std::string& text = path.native();
  // A path of kMaxPath bytes or more, or one arriving while all slots are taken, is not
  // remembered.
  if (text.size() >= kMaxPath) return;
  for (int i = 0; i < kMaxPaths; ++i) {
    if (kinds[i]) continue;
    std::memcpy(paths[i], text.c_str(), text.size() + 1);
    std::atomic_signal_fence(std::memory_order_release);  // the path is whole before the handler may use it
    kinds[i] = kind;
    return;
  }
}

void CleanUpAndDie(int signal_number) {
  for (int i = 0; i < kMaxPaths; ++i)
    if (kinds[i] == kFile) unlink(paths[i]);
  // Folders go after files and in reverse slot order, because rmdir removes only empty folders.
  for (int i = kMaxPaths - 1; i >= 0; --i)
    if (kinds[i] == kFolder) rmdir(paths[i]);
  // The default action reports the signal to whoever started us.
  ::signal(signal_number, SIG_DFL);
  raise(signal_number);
}

}  // namespace

void InstallSignalCleanup() {
  struct sigaction action {};
  action.sa_handler = CleanUpAndDie;
  sigemptyset(&action.sa_mask);
  // Blocking all four signals during the handler keeps a second signal from interrupting the
  // cleanup.
  for (int signal_number : kSignals) sigaddset(&action.sa_mask, signal_number);
  for (int signal_number : kSignals) sigaction(signal_number, &action, nullptr);
  ::signal(SIGXFSZ, SIG_IGN);
  ::signal(SIGPIPE, SIG_IGN);
}

void RemoveFileOnSignal(const std::filesystem::path& path) { Remember(path, kFile); }
void RemoveFolderOnSignal(const std::filesystem::path& path) { Remember(path, kFolder); }

void KeepOnSignal(const std::filesystem::path& path) {
  for (int i = 0; i < kMaxPaths; ++i)
    if (kinds[i] && path.native() == paths[i]) kinds[i] = 0;
}

sigset_t CleanupSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : kSignals) sigaddset(&set, signal_number);
  return set;
}
