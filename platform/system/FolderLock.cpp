#include "platform/system/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/system/FileIo.h"

namespace sys {

namespace {

constexpr int64_t RETRY_MS = 100;
// What is read of the holder's name.
constexpr size_t HOLDER_LIMIT = 64;

std::mutex g_lock;
int g_fd = -1;

std::string failure(const std::string& path, const std::string& what) { return path + ": " + what; }

// The name the holder wrote: its first line, printable ASCII only.
std::string readHolder(int fd) {
    char buffer[HOLDER_LIMIT];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    std::string name;
    for (ssize_t i = 0; i < got && buffer[i] != '\n'; ++i) {
        if (buffer[i] >= 0x20 && buffer[i] < 0x7F) name += buffer[i];
    }
    return name;
}

// Opens the lock file: created 0600, and only a regular file of this user's
// own, never a link, a pipe or a device that could block.
int openLockFile(const std::string& path, std::string& problem) {
    std::string refusal;
    const int fd = openOwnFile(path, O_RDWR | O_CREAT, refusal);
    if (fd < 0) problem = failure(path, refusal.empty() ? std::strerror(errno) : refusal);
    return fd;
}

}  // namespace

FolderLock::Result FolderLock::take(const std::string& folder, const std::string& program, int64_t waitMs) {
    std::lock_guard<std::mutex> guard(g_lock);
    Result result;
    if (g_fd >= 0) {
        result.outcome = HELD;
        return result;
    }
    const std::string path = (folder.empty() ? std::string(".") : folder) + "/" + FILE_NAME;
    const int fd = openLockFile(path, result.problem);
    if (fd < 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
            result.problem = failure(path, std::strerror(errno));
            ::close(fd);
            return result;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            result.outcome = BUSY;
            result.holder = readHolder(fd);
            ::close(fd);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(RETRY_MS));
    }
    // The name is a courtesy to a refused start: a failure to write it
    // leaves the lock held all the same.
    if (::ftruncate(fd, 0) == 0) {
        const std::string line = program + "\n";
        if (::lseek(fd, 0, SEEK_SET) == 0) writeAll(fd, line);
    }
    g_fd = fd;
    result.outcome = HELD;
    return result;
}

void FolderLock::release() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_fd < 0) return;
    ::close(g_fd);
    g_fd = -1;
}

bool FolderLock::isHeld() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_fd >= 0;
}

}  // namespace sys
