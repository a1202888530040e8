// Files the batch tool reads or writes whole. It reads plans and keys files as regular files
// only, of bounded size: a device or a pipe is refused before anything is read, so /dev/zero
// cannot fill the memory and a FIFO with no writer cannot hang the check.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace batch {

// Reads the regular file at `path` into `text` when it holds at most `max_bytes`. Otherwise
// returns false with the reason in `error` ("does not exist", "is not a regular file", "is
// larger than N MB", or the system's error), without the file's name.
bool ReadBoundedFile(std::string* text, std::string* error, const std::filesystem::path& path, std::size_t max_bytes);

// True when `path` is a regular file that this process can open for reading and that holds at
// most `max_bytes`; nothing of it is read. Otherwise false, with the reason in `error` as
// ReadBoundedFile gives it.
bool CheckBoundedFile(std::string* error, const std::filesystem::path& path, std::size_t max_bytes);

// Writes `text` beside `path` and renames it there, so the file is either the old one or the
// whole new one.
bool WriteFileWhole(const std::filesystem::path& path, std::string_view text);

// "N MB" (or "N bytes" below one MB), for messages about a limit.
std::string SizeText(std::size_t bytes);

}  // namespace batch
