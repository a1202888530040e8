// The world description files, written once at start into the working directory:
// "terrain.txt" (one line per grid vertex), "trees.txt" (one per tree) and "rocks.txt" (one per
// rock), numbers with "%f" and geom identifiers with "%d", separated by blanks.
#pragma once

struct World;

// A file that cannot be created or written is reported on standard error by name and reason,
// and skipped; the others are still written. Returns true when all three were written.
bool WriteWorldFiles(const World& world);
