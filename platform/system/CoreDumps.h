#pragma once
// A program that can hold a password in memory turns core files off at its
// start: no core file, and no crash collector or other process of the same
// user reading its memory (not dumpable also refuses ptrace and the private
// files of /proc/PID to them).

namespace sys {

// Sets the core size limit to 0 and marks the process as not dumpable.
// Answers whether both took.
bool disableCoreDumps();

}  // namespace sys
