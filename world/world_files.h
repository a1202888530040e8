// The world description files, written once at start into the working directory
// (or a folder given):
// "terrain.txt" (one line per grid vertex), "trees.txt" (one per tree) and "rocks.txt" (one per
// rock), numbers with "%f" and geom identifiers with "%d", separated by blanks.
#pragma once

#include <cstdio>
#include <string>

struct World;

// Writes the three files into `folder` (empty: the working directory). A file that cannot be
// created or written is reported on `messages` by its path and the reason, and skipped; the
// others are still written. Returns true when all three were written.
bool WriteWorldFiles(const World& world, const std::string& folder = {}, FILE* messages = stderr);
