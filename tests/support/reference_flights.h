// Three flights of the default program and the SHA-256 of every file they leave, recorded from
// zorvik before the scanner became a pattern that the program reads: scripts/run.sh's flight, a
// long looping one and a noisy one of another world. Every way of running them that claims to
// keep today's bytes (the default, a named fan, any number of threads) is checked against them.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ReferenceFlight {
  std::vector<std::string> args;                // zorvik's arguments
  std::map<std::string, std::string> sha256;  // file (console.txt: standard output) -> checksum
};

std::vector<ReferenceFlight> ReferenceFlights();
// The keys of a long flight that loops: forward, turn, descend, forward, climb, turn, back, again
// every 40 frames.
std::string LoopingKeys(int frames);
