// Runs the loop in the test process with callbacks given as lambdas.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct LoopCallbacks {
  std::function<void()> start;
  std::function<void(int frame, int pause)> step;
  std::function<void(int cmd)> command;
  std::function<void()> stop;  // when empty, the record's stop is null
  std::string textures;        // when empty, the textures the build painted
};

// `args` are the command-line options after the program name "drawstuff_test".
void RunLoop(const std::vector<std::string>& args, const LoopCallbacks& callbacks, int width = 320,
             int height = 240);
