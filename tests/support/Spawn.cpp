/*
 * Starts a program in the background with fork and execvpe. Its argument and environment arrays
 * are built before the fork, so the child only sets a death signal, redirects output and execs.
 * The environment is the test's own, less any variable named in the request, followed by the
 * requested pairs.
 */
#include "tests/support/Spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

namespace rltest {

pid_t spawn(const Spawn& what) {
    if (what.argv.empty()) return -1;
    // The words are copied so that data() gives the writable char* that execvpe takes; the copies
    // outlive the fork.
    std::vector<std::string> words = what.argv;
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    std::vector<std::string> added;
    for (const auto& [name, value] : what.environment) added.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry(*variable);
        // An entry is replaced only when '=' follows the name directly: with PATH requested,
        // "PATH=/bin" is dropped but "PATHS=x" stays.
        const bool replaced = std::any_of(what.environment.begin(), what.environment.end(), [&](const auto& set) {
            return entry.size() > set.first.size() && entry.substr(0, set.first.size()) == set.first &&
                   entry[set.first.size()] == '=';
        });
        if (!replaced) envp.push_back(*variable);
    }
    for (std::string& entry : added) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int out = -1;
    if (!what.output.empty()) {
        // Close-on-exec keeps this descriptor itself out of the program; its dup2 copies on 1 and
        // 2 do not carry the flag.
        out = ::open(what.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0) return -1;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (what.endsWithTest) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // If the test ended between the fork and prctl, no death signal would come; a changed
            // parent shows this.
            if (::getppid() != parent) ::_exit(127);
        }
        if (out >= 0) {
            ::dup2(out, 1);
            if (!what.keepErrors) ::dup2(out, 2);
        }
        ::execvpe(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // A failed fork returns -1 here. An exec failure shows only as exit status 127 of the returned
    // pid.
    if (out >= 0) ::close(out);
    return pid;
}

}  // namespace rltest
