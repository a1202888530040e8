// Runs a program as a child process and collects what it writes (standard output and
// standard error together), line by line.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ChildResult {
  bool exited = false;   // ended by returning or exit(), not by a signal
  int exit_code = -1;
  std::string output;
};

// `on_line` sees each line as it arrives, with the child's pid, and may signal the child.
// Variables named in `unset_env` are removed from the child's environment.
ChildResult RunChild(const std::vector<std::string>& args, const std::vector<std::string>& unset_env = {},
                     const std::function<void(const std::string& line, int pid)>& on_line = nullptr);
