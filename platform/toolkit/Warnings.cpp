/*
 * Sends warnings to one process-wide log function, set by setWarningLog and guarded by a mutex, or
 * to standard error while none is set.
 */
#include "platform/toolkit/Warnings.h"

#include <cstdio>
#include <mutex>

namespace tk {

namespace {

std::mutex g_lock;

std::function<void(const std::string&)>& sink() {
    static std::function<void(const std::string&)> instance;
    return instance;
}

}  // namespace

void setWarningLog(std::function<void(const std::string&)> log) {
    std::lock_guard<std::mutex> guard(g_lock);
    sink() = std::move(log);
}

void logWarning(const std::string& text) {
    // The sink is copied under the lock and called outside it, so a log function may itself log or
    // replace the sink without deadlocking on the mutex.
    std::function<void(const std::string&)> log;
    {
        std::lock_guard<std::mutex> guard(g_lock);
        log = sink();
    }
    if (log) {
        log(text);
    } else {
        std::fprintf(stderr, "%s\n", text.c_str());
    }
}

}  // namespace tk
