#pragma once
// One program at a time works on an install folder: every save rewrites the
// settings whole from memory, so a second copy would throw away what the
// first one recorded. The lock is flock() on a file of the folder, which the
// kernel releases however the process ends (a crash or SIGKILL included).
// The file names the program that holds it, so that a refused start can
// say which one.
//
// A process holds at most one folder lock, until release() or its end. The
// descriptor closes at exec: no child process keeps the folder.

#include <cstdint>
#include <string>

namespace sys {

class FolderLock {
public:
    static constexpr const char* FILE_NAME = "InstallFolder.lock";

    enum Outcome { HELD, BUSY, FAILED };
    struct Result {
        Outcome outcome = FAILED;
        // BUSY: the program named in the file ("" when it named none yet).
        std::string holder;
        // FAILED: why the lock could not be had.
        std::string problem;
    };

    // Takes the lock of folder for this process, waiting up to waitMs while
    // another process holds it, and writes program into the file.
    static Result take(const std::string& folder, const std::string& program, int64_t waitMs = 0);
    // Gives the lock up (a process that starts its successor lets it in).
    static void release();
    static bool isHeld();
};

}  // namespace sys
