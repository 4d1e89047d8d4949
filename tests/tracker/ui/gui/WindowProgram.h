#pragma once
// roamledger-window (RL_WINDOW_PROGRAM) started in the background on an
// install folder, as a person starts it: on the Qt backend, with a home
// folder of its own for the web engine's profile, its output in
// folder/output.txt. Killed when the test leaves it running.

#include <signal.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "tests/support/Spawn.h"
#include "tests/support/Wait.h"

namespace rltest {

class WindowProgram {
public:
    WindowProgram(const std::string& folder, const std::string& home)
        : m_pid(spawn({.argv = {RL_WINDOW_PROGRAM, folder},
                       .environment = {{"RL_TOOLKIT", "qt"},
                                       {"HOME", home},
                                       {"XDG_CACHE_HOME", home + "/cache"},
                                       {"XDG_CONFIG_HOME", home + "/config"},
                                       {"XDG_DATA_HOME", home + "/data"}},
                       .output = folder + "/output.txt"})) {}
    ~WindowProgram() {
        if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    bool started() const { return m_pid > 0; }

    // Sends the signals sent, then waits for the end: the exit status (128
    // + the signal for a program killed by one), or -1 when the program did
    // not end within timeoutMs.
    int end(int timeoutMs, const std::vector<int>& sent = {}) {
        if (m_pid <= 0) return -1;
        for (int signal : sent) ::kill(m_pid, signal);
        int status = 0;
        if (!waitFor([&] { return ::waitpid(m_pid, &status, WNOHANG) == m_pid; }, timeoutMs)) return -1;
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t m_pid;
};

}  // namespace rltest
