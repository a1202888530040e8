// The program's world and its entry in the collision space.
#pragma once

#include <string>

struct SimState;

// Reads the files the options name (the raster of -terrain) into the state, before anything is
// written: a file that cannot be used is false, with the reason in *error.
bool LoadRunFiles(SimState* state, std::string* error);

// Builds the world of state->run_options in state->space (after srand(seed) when a seed is given;
// terrain, trees and rocks, drawing from rand), prints "creating 3DWorld" and a line feed per
// tree, raises the start where the usual one touches the world (saying so on standard error),
// makes the helicopter's sphere, writes the world files and run.json into state->folder unless
// state->files_written is false (a failure sets state->world_files_failed or
// state->run_record_failed), writes a survey's waypoints to "path.txt" there too (a failure sets
// state->path_file_failed), puts the autopilot at the controls when there is a path, and seeds
// the scanner's noise, in that order. Messages go to state->messages. rand is the whole
// process's: whoever builds worlds on several threads holds one lock around the seeding and this
// call.
void BuildWorld(SimState* state);
