/*
 * Finds processes through Linux's /proc. runningProcess() reads a pid's stat for its state and
 * parent and its cmdline for its arguments, accepting it only when it is not a zombie, has the
 * given parent (if one is given) and runs the named program. runningChildren() tries every numeric
 * /proc entry, then checks each hit a second time.
 */
#include "tests/support/Processes.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <sstream>

namespace rltest {

namespace {

// Read with the system's calls: a stream's buffer throws when the process
// ends under it.
std::string procFile(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[4096];
    // Reads until end of file or an error; a process gone mid-read leaves what was read so far.
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    return text;
}

}  // namespace

std::optional<RunningProcess> runningProcess(pid_t pid, const std::string& program, pid_t parent) {
    const std::string dir = "/proc/" + std::to_string(pid);
    const std::string stat = procFile(dir + "/stat");
    // The command name in stat sits in parentheses and may itself hold ")", so the fields are
    // taken after the last one: state, then parent pid.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    fields >> state >> ppid;
    // A parent of zero or less accepts any parent.
    if (state == 'Z' || (parent > 0 && ppid != parent)) return std::nullopt;
    RunningProcess process{pid, {}};
    std::istringstream cmdline(procFile(dir + "/cmdline"));
    for (std::string arg; std::getline(cmdline, arg, '\0');) process.args.push_back(arg);
    // Matches argv[0] exactly or by its last path component, e.g. "/usr/sbin/cupsd" matches
    // "cupsd"; an empty cmdline never matches.
    if (process.args.empty() ||
        (process.args[0] != program && std::filesystem::path(process.args[0]).filename() != program)) {
        return std::nullopt;
    }
    return process;
}

std::vector<RunningProcess> runningChildren(pid_t parent, const std::string& program) {
    std::vector<RunningProcess> seen, both;
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        pid_t pid = 0;
        // The whole name must be digits, which skips entries such as "self".
        if (std::from_chars(name.data(), name.data() + name.size(), pid).ptr != name.data() + name.size()) continue;
        if (auto process = runningProcess(pid, program, parent)) seen.push_back(*process);
    }
    // The second pass drops processes that ended or became zombies during the scan.
    for (const auto& process : seen) {
        if (runningProcess(process.pid, program, parent)) both.push_back(process);
    }
    return both;
}

}  // namespace rltest
