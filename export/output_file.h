// An output file written in large blocks under a temporary name beside its final one, and renamed
// into place only once every output of the export is whole: a failed or interrupted export leaves
// no half file, and the older files of the same names stay as they were until all the new ones are
// in place.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct OutputFile {
  std::filesystem::path final_path;
  std::filesystem::path temporary_path;
  int fd = -1;
  // The block being filled, made at the first Append and never cleared first: a small output
  // touches only the pages it fills.
  std::unique_ptr<char[]> block;
  std::size_t capacity = 0;
  std::size_t used = 0;
  uint64_t written = 0;  // bytes handed to the system so far
};

// Creates a new file dir/.name.XXXXXX.partial under a name no other file has (never through a
// link, never an existing file); ExportError when it cannot. The temporary file is removed again
// by DiscardOutputs, or by a terminating signal.
OutputFile CreateOutput(const std::filesystem::path& dir, const std::string& name);
void FlushBlock(OutputFile* file);
// Flushes the block, and makes one that holds `size` bytes when it does not.
void MakeRoom(OutputFile* file, std::size_t size);
inline void Append(OutputFile* file, const void* data, std::size_t size) {
  if (file->used + size > file->capacity) MakeRoom(file, size);
  std::memcpy(file->block.get() + file->used, data, size);
  file->used += size;
}
inline void Append(OutputFile* file, const std::string& text) { Append(file, text.data(), text.size()); }
// Writes the last block and closes the file; ExportError naming the file on any failure.
void FinishOutput(OutputFile* file);
// Renames every finished output to its final name, all or none: when one cannot be put in place,
// the outputs already renamed are taken back and the files they replaced restored, and the
// ExportError names the output that failed. Terminating signals stay blocked from here on, so a
// stop that arrives during the renaming takes every output back, and one after it is too late.
void CommitOutputs(std::vector<OutputFile>* files);
// Closes and removes every temporary file; used when the export fails.
void DiscardOutputs(std::vector<OutputFile>* files);
