// Standard input, output and error as the program relies on them.
#pragma once

// Opens each of descriptors 0, 1 and 2 that is closed on /dev/null. Called before anything else
// is opened: otherwise the first file opened would take the free descriptor, and the console
// report would be written into a log (a shell's ">&-" closes standard output).
void OpenMissingStandardStreams();
