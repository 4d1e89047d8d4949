#pragma once
// A program started by a test in the background. Everything the child
// needs is made before the fork, and the child only redirects and execs: a
// thread of the test (an imitation site, Qt's, the web engine's) may hold a
// lock of the allocator at the fork, and a child that allocated would wait
// on it for good.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace rltest {

struct Spawn {
    std::vector<std::string> argv;  // the program (looked up on PATH) and its arguments
    std::vector<std::pair<std::string, std::string>> environment;  // set over the test's own
    std::string output;             // where standard output and errors go, when given
    bool keepErrors = false;        // standard errors stay the test's
    bool endsWithTest = false;      // ended (SIGTERM) when the test process ends
};

// The child's pid, or -1 when it could not be started.
pid_t spawn(const Spawn& what);

}  // namespace rltest
