#pragma once
// The running children of a process, as /proc shows them: past their exec
// and not yet ended (a zombie counts as ended).

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace rltest {

struct RunningProcess {
    pid_t pid = -1;
    std::vector<std::string> args;
};

// The process pid while it runs program (its first argument, or that
// argument's file name), a child of parent where parent is given.
std::optional<RunningProcess> runningProcess(pid_t pid, const std::string& program, pid_t parent = 0);

// The children of parent that run program, each seen twice, so that all
// of them ran at one moment.
std::vector<RunningProcess> runningChildren(pid_t parent, const std::string& program);

}  // namespace rltest
