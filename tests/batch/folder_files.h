// Files and folders as the batch tests compare them: a file's lines, and two row folders that
// must hold the same files with the same bytes.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// The file's lines without their ends; none when it cannot be read.
std::vector<std::string> Lines(const std::filesystem::path& file);

// Every file below `folder`, by path relative to it, with its bytes.
std::map<std::string, std::string> FolderFiles(const std::filesystem::path& folder);

// A GoogleTest failure for each file that one folder holds and the other does not, or that
// differs between them.
void ExpectSameFolder(const std::filesystem::path& a, const std::filesystem::path& b);
