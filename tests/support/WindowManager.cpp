/*
 * Starts openbox on the current display and polls until it either exits or has named its check
 * window on the root, leaving a reason in m_error otherwise. The destructor ends and reaps it.
 */
#include "tests/support/WindowManager.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "tests/support/Wait.h"

// Xlib last: its macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

extern char** environ;

namespace rltest {

namespace {

// A window manager that follows the desktop's conventions names its own
// window in this property of the root window once it manages the display.
bool managed() {
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // One item of type WINDOW is asked for; a property that is absent, of another type or empty
    // leaves found false.
    const bool found = XGetWindowProperty(display, DefaultRootWindow(display),
                                          XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), 0, 1, False,
                                          XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                       data != nullptr && count == 1;
    if (data != nullptr) XFree(data);
    XCloseDisplay(display);
    return found;
}

}  // namespace

WindowManager::WindowManager() {
    char program[] = "openbox";
    char noSession[] = "--sm-disable";
    char* argv[] = {program, noSession, nullptr};
    // posix_spawnp searches PATH and returns an error number instead of setting errno, so ENOENT
    // means no openbox there.
    const int failed = ::posix_spawnp(&m_pid, "openbox", nullptr, nullptr, argv, environ);
    if (failed != 0) {
        m_pid = -1;
        m_error = failed == ENOENT ? "openbox is not installed (scripts/setup.sh installs it)"
                                   : std::string("openbox could not be started: ") + std::strerror(failed);
        return;
    }
    bool ended = false;
    // The assignment inside the predicate records why waiting stopped; once waitpid has reaped
    // openbox, managed() is not called.
    waitFor([&] { return (ended = ::waitpid(m_pid, nullptr, WNOHANG) == m_pid) || managed(); }, 30000);
    if (ended) {
        // openbox is already reaped, so the destructor must not signal a pid that may have been
        // reused.
        m_pid = -1;
        m_error = "openbox ended as it started (another window manager on the display?)";
    } else if (!managed()) {
        m_error = "openbox did not take the display";
    }
}

WindowManager::~WindowManager() {
    if (m_pid > 0 && ::kill(m_pid, SIGTERM) == 0) ::waitpid(m_pid, nullptr, 0);
}

}  // namespace rltest
