// Who holds a lock: the logs' folder lock here, the exporter's output-folder lock there, both
// flock(2) locks that a refused second process names in its message.
#pragma once

// The process holding an flock on the file of fd, from the kernel's list of locks; 0 when it
// cannot be found (another pid namespace, no /proc).
long LockHolder(int fd);
