/*
 * Runs a command line through bash in a child process and collects what it prints: StartCommand
 * spawns the child, WaitCommand polls it until it ends or a time limit passes, and RunCommand
 * joins them through a temporary file that becomes the output. ShellQuoted makes any text one
 * shell word.
 */
#include "tests/batch/shell_command.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

pid_t StartCommand(const std::string& command, const std::filesystem::path& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // Redirecting 2 after 1 is opened makes stderr share that file, so both streams land in it.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 gives the child a new process group whose id is its pid, so kill(-pid) at the deadline
  // reaches bash and every process it started.
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string bash = "/bin/bash", dash_c = "-c", text = command;
  std::vector<char*> argv = {bash.data(), dash_c.data(), text.data(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/bash", &actions, &attributes, argv.data(), environ) != 0) pid = -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int WaitCommand(pid_t pid, std::chrono::seconds limit) {
  if (pid <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      return 128 + SIGKILL;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

CommandResult RunCommand(const std::string& command, std::chrono::seconds limit) {
  char name[] = "/tmp/zorvik-batch-test-XXXXXX";
  const int fd = mkstemp(name);
  if (fd >= 0) close(fd);
  CommandResult result;
  result.status = WaitCommand(StartCommand(command, name), limit);
  std::ifstream in(name, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  result.output = all.str();
  unlink(name);
  return result;
}

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Ends the quote, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}
