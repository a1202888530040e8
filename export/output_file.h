// An output file written in large blocks under a temporary name beside its final one, and renamed
// into place only once every output of the export is whole: a failed or interrupted export leaves
// no half file, and an older file of the same name stays as it was until the new one is complete.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

struct OutputFile {
  std::filesystem::path final_path;
  std::filesystem::path temporary_path;
  int fd = -1;
  std::vector<char> block;
  std::size_t used = 0;
  uint64_t written = 0;  // bytes handed to the system so far
};

// Creates dir/.name.partial; ExportError when it cannot. The temporary name is removed again by
// DiscardOutputs, or by a terminating signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT).
OutputFile CreateOutput(const std::filesystem::path& dir, const std::string& name);
void FlushBlock(OutputFile* file);
inline void Append(OutputFile* file, const void* data, std::size_t size) {
  if (file->used + size > file->block.size()) FlushBlock(file);
  if (size > file->block.size()) file->block.resize(size);
  std::memcpy(file->block.data() + file->used, data, size);
  file->used += size;
}
inline void Append(OutputFile* file, const std::string& text) { Append(file, text.data(), text.size()); }
// Writes the last block and closes the file; ExportError naming the file on any failure.
void FinishOutput(OutputFile* file);
// Renames every finished output to its final name.
void CommitOutputs(std::vector<OutputFile>* files);
// Closes and removes every temporary file; used when the export fails.
void DiscardOutputs(std::vector<OutputFile>* files);
// Installs the handlers that remove temporary files when the export is interrupted.
void RemoveOutputsOnSignals();
