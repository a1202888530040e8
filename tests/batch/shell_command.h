// Shell commands run from the tests: scripts as users run them, with their output in a file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>

struct CommandResult {
  int status = -1;  // the exit status; 128 + N when ended by signal N
  std::string output;
};

// Runs `command` with bash, standard output and error together, and waits for it; the command
// is killed (and the result says so) after `limit`.
CommandResult RunCommand(const std::string& command, std::chrono::seconds limit = std::chrono::seconds(240));

// Starts `command` with bash in a process group of its own, its output going to `output`.
pid_t StartCommand(const std::string& command, const std::filesystem::path& output);

// Waits for a started command; after `limit` kills its process group and reports SIGKILL.
int WaitCommand(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(240));

// The text in single quotes, for a shell.
std::string ShellQuoted(const std::string& text);
