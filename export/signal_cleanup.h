// What an export removes when a terminating signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) stops it:
// its temporary files, and the output folders it made itself while they are empty. The handler
// may not allocate, so the paths are kept in fixed arrays.
#pragma once

#include <signal.h>

#include <filesystem>

// Installs the handler and ignores SIGXFSZ and SIGPIPE, so that a file size limit or a closed
// pipe shows as a failed write, reported and cleaned up like any other.
void InstallSignalCleanup();
// Files are unlinked, folders removed with rmdir (so only when empty), folders in the reverse of
// the order they were remembered in: a folder made inside another goes first.
void RemoveFileOnSignal(const std::filesystem::path& path);
void RemoveFolderOnSignal(const std::filesystem::path& path);
void KeepOnSignal(const std::filesystem::path& path);
// The signals the handler serves, for blocking them while outputs are renamed into place.
sigset_t CleanupSignals();
