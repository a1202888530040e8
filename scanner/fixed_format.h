// Number formatting for the logs: the exact text of printf's "%f" and "%d", without its cost.
#pragma once

// Writes v as "%f" would (fixed point, six decimals, a minus sign also on a negative value that
// rounds to zero) at out and returns the end. Needs room for 330 characters at most.
char* AppendFixed6(char* out, double v);
// Writes v as "%d" would and returns the end.
char* AppendInt(char* out, int v);
