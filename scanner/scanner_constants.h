// Numbers that bound the scanner. The patterns themselves (how many rays, where they point, how
// far they reach) are data: see scan_pattern.h and scan_pattern_file.h.
#pragma once

// A step's rays are held, logged and read back at once: a million is already a 40 MB scan block.
constexpr int kMaxRaysPerStep = 1000000;
// A pattern's longest range: farther than anything in the world is from anything else in it.
constexpr double kLongestRange = 10000;
// Rays in one stretch of a step's scan lines when threads share their formatting: enough to
// outweigh taking a stretch, few enough that a fan's 2592 share out evenly between late and early
// threads.
constexpr int kRaysPerStretch = 256;
