// Keeps every shared library loaded so far in memory until the process ends.
//
// The OpenGL driver (Mesa) is unloaded when the window closes, and the allocations it never
// frees are then reported by LeakSanitizer at exit with "<unknown module>" in place of the
// library's name, which no suppression can match. Tests call this once a window is open, so
// the driver stays loaded and its leaks can be suppressed by library name (tests/lsan.supp).
#pragma once

void PinLoadedLibraries();
