/*
 * Holds the storage of the one flight state that sim_state.h declares extern.
 */
#include "simulator/sim_state.h"

SimState sim;
