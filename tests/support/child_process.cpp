/*
 * Spawns a program with posix_spawn, sending its standard output and standard error into one pipe.
 * It reads that pipe line by line until end of file, then waits for the child and records how it
 * ended. The child's environment is this process's environment without the named variables. Each
 * line is added whole to the output and also passed, without its line feed, to the callback while
 * the child still runs.
 */
#include "tests/support/child_process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

ChildResult RunChild(const std::vector<std::string>& args, const std::vector<std::string>& unset_env,
                     const std::function<void(const std::string& line, int pid)>& on_line) {
  ChildResult result;
  std::vector<std::string> env_strings;
  // An entry is dropped only when it starts with a listed name followed by '='; unsetting HOME
  // drops "HOME=/x" but keeps "HOMEDIR=/y".
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool drop = false;
    for (const std::string& name : unset_env) drop = drop || entry.rfind(name + "=", 0) == 0;
    if (!drop) env_strings.push_back(entry);
  }
  std::vector<char*> env;
  for (std::string& s : env_strings) env.push_back(s.data());
  env.push_back(nullptr);
  // Copied because posix_spawn takes char* arrays, and data() on the const strings of args would
  // give const char*.
  std::vector<std::string> arg_strings = args;
  std::vector<char*> argv;
  for (std::string& s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe(fds) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_addclose(&actions, fds[1]);
  pid_t pid = 0;
  // argv[0] is taken as a path; posix_spawn does not search PATH, so the program must be named by
  // its path.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end is closed so that getline reaches end of file once the child's copies
  // are closed.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    result.output = std::string("cannot start ") + args[0] + ": " + std::strerror(spawned);
    return result;
  }
  FILE* from_child = fdopen(fds[0], "r");
  char* line = nullptr;
  size_t capacity = 0;
  ssize_t length = 0;
  while ((length = getline(&line, &capacity, from_child)) > 0) {
    result.output.append(line, static_cast<size_t>(length));
    if (on_line) {
      std::string text(line, static_cast<size_t>(length));
      if (!text.empty() && text.back() == '\n') text.pop_back();
      on_line(text, pid);
    }
  }
  std::free(line);
  std::fclose(from_child);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exited = WIFEXITED(status);
  result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
  return result;
}
