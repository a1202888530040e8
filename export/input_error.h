// Input the exporter cannot use, or an output it cannot write. Thrown where the fault is found and
// reported once, by the program's entry, which then removes every unfinished output.
#pragma once

#include <stdexcept>
#include <string>

struct ExportError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
