/*
 * Makes the output folder and any missing folders above it, then opens it and takes a non-blocking
 * exclusive flock on it. The folders this export makes are recorded, so that RemoveFoldersMade, or
 * a signal, can remove them again, innermost first. When another export holds the folder, the
 * result is an ExportError, after this export gives up its claim on the folders it made.
 */
#include "export/output_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "export/input_error.h"
#include "export/signal_cleanup.h"
#include "scanner/lock_holder.h"

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(const fs::path& path, const std::string& what, int error) {
  throw ExportError(path.string() + ": " + what + ": " + std::strerror(error));
}

}  // namespace

OutputFolder OpenOutputFolder(const fs::path& path) {
  OutputFolder folder;
  folder.path = path;
  // The missing folders, from the outermost; each is made with mkdir, so one that another process
  // makes at the same moment is not taken for this export's own.
  std::vector<fs::path> missing;
  // Walks up from `path` until something exists. A relative path stops at its empty parent; an
  // absolute one stops at the root, whose parent_path is itself.
  for (fs::path at = path; !at.empty(); at = at.parent_path()) {
    struct stat st {};
    if (lstat(at.c_str(), &st) == 0) break;
    if (errno != ENOENT) Fail(at, "cannot make the output folder", errno);
    missing.insert(missing.begin(), at);
    if (at == at.parent_path()) break;
  }
  for (const fs::path& at : missing) {
    // EEXIST means another process made this folder meanwhile: it is used but not recorded, so it
    // is never removed here.
    if (mkdir(at.c_str(), 0777) == 0) {
      folder.made.push_back(at);
      RemoveFolderOnSignal(at);
    } else if (errno != EEXIST) {
      const int error = errno;
      RemoveFoldersMade(&folder);
      Fail(at, "cannot make the output folder", error);
    }
  }
  folder.fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder.fd < 0) {
    const int error = errno;
    RemoveFoldersMade(&folder);
    Fail(path, error == ENOTDIR ? "not a folder" : "cannot open the output folder", error);
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for it.
  if (flock(folder.fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    if (error != EWOULDBLOCK) {
      RemoveFoldersMade(&folder);
      Fail(path, "cannot lock the output folder", error);
    }
    // The folder is the other export's now: what this one made stays.
    for (const fs::path& made : folder.made) KeepOnSignal(made);
    folder.made.clear();
    const long holder = LockHolder(folder.fd);
    close(folder.fd);
    throw ExportError(path.string() + ": another export" +
                      (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) +
                      " is writing into this folder: nothing was changed");
  }
  return folder;
}

void RemoveFoldersMade(OutputFolder* folder) {
  // Reverse order removes the inner folders before the ones that hold them; rmdir fails without a
  // report on a folder that is not empty.
  for (auto at = folder->made.rbegin(); at != folder->made.rend(); ++at) {
    rmdir(at->c_str());
    KeepOnSignal(*at);
  }
  folder->made.clear();
}
