#pragma once
// openbox managing the X display named by DISPLAY (a PrivateXServer), for
// tests of what a window manager does to windows: it frames and focuses
// them, stacks them and closes the focused one on Alt+F4.

#include <sys/types.h>

#include <string>

namespace rltest {

class WindowManager {
public:
    // Starts openbox and waits until it has taken the display.
    WindowManager();
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // False when openbox could not be started or did not take the display;
    // the reason is in error().
    bool running() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }

private:
    pid_t m_pid = -1;
    std::string m_error;
};

}  // namespace rltest
