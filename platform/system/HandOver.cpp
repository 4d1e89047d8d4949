#include "platform/system/HandOver.h"

#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/system/FileIo.h"

namespace sys {

namespace {

constexpr int BACKLOG = 8;
constexpr int RETRY_MS = 50;
constexpr char ANSWER = '1';

std::mutex g_lock;
int g_listener = -1;
// The socket's name and the process that made it, removed at its end:
// the holder still has the folder then, so no later holder has its own
// socket there yet.
sockaddr_un g_bound{};
pid_t g_boundBy = -1;

void removeSocket() {
    if (g_boundBy == ::getpid()) ::unlink(g_bound.sun_path);
}

void note(std::string& problem, const std::string& text) {
    if (!problem.empty()) problem += "; ";
    problem += text;
}

// A folder (not a link to one) of this user's that nobody else may enter,
// else false with why in problem.
bool isPrivateFolder(const std::string& dir, std::string& problem) {
    struct stat st;
    const char* why = nullptr;
    if (dir.empty() || dir[0] != '/') {
        why = "not an absolute path";
    } else if (::lstat(dir.c_str(), &st) != 0) {
        why = std::strerror(errno);
    } else if (S_ISLNK(st.st_mode)) {
        why = "it is a symbolic link";
    } else if (!S_ISDIR(st.st_mode)) {
        why = "it is not a folder";
    } else if (st.st_uid != ::geteuid()) {
        why = "it belongs to another user";
    } else if ((st.st_mode & 077) != 0) {
        why = "others may enter it";
    }
    if (why) note(problem, "Refused the hand-over folder " + dir + ": " + why);
    return why == nullptr;
}

// The user's runtime folder, else a folder of the user's own under HOME;
// "" when neither serves.
std::string socketFolder(std::string& problem) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && isPrivateFolder(runtime, problem)) return runtime;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        note(problem, "No folder for the hand-over: HOME is not set");
        return "";
    }
    const std::string own = std::string(home) + "/.cache/rl-handover";
    // Made 0700 when missing; one that stood there already is checked below.
    makePrivateDirectories(own);
    return isPrivateFolder(own, problem) ? own : "";
}

// "rl-handover-UID-HASH" in the socket folder: the folder's real path
// hashed (64-bit FNV-1a), so that the name is short however deep the folder
// lies.
bool addressOf(const std::string& folder, sockaddr_un& address, std::string& problem) {
    const std::string dir = socketFolder(problem);
    if (dir.empty()) return false;
    char resolved[PATH_MAX];
    const std::string path = ::realpath(folder.c_str(), resolved) ? resolved : folder;
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char hex[17];
    for (int i = 15; i >= 0; --i, hash >>= 4) hex[i] = "0123456789abcdef"[hash & 0xF];
    hex[16] = '\0';
    const std::string name = dir + "/rl-handover-" + std::to_string(::geteuid()) + "-" + hex;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (name.size() >= sizeof address.sun_path) {
        note(problem, "The hand-over socket's name is too long: " + name);
        return false;
    }
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    return true;
}

bool peerIsThisUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
}

}  // namespace

bool HandOver::listen(const std::string& folder, std::string& problem) {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_listener >= 0) return true;
    sockaddr_un address;
    if (!addressOf(folder, address, problem)) return false;
    // A holder killed before it could remove its socket left it behind: the
    // folder's holder now is this process, and nobody else listens for it.
    struct stat st;
    if (::lstat(address.sun_path, &st) == 0 && S_ISSOCK(st.st_mode)) ::unlink(address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        note(problem, std::strerror(errno));
        return false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, BACKLOG) != 0) {
        note(problem, std::string(address.sun_path) + ": " + std::strerror(errno));
        ::close(fd);
        return false;
    }
    g_listener = fd;
    g_bound = address;
    if (g_boundBy < 0) std::atexit(removeSocket);
    g_boundBy = ::getpid();
    return true;
}

void HandOver::stop() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_listener < 0) return;
    ::close(g_listener);
    g_listener = -1;
    removeSocket();
}

int HandOver::takeRequests() {
    std::lock_guard<std::mutex> guard(g_lock);
    if (g_listener < 0) return 0;
    int taken = 0;
    for (;;) {
        const int fd = ::accept4(g_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            return taken;
        }
        if (peerIsThisUser(fd)) {
            ++taken;
            ::send(fd, &ANSWER, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ::close(fd);
    }
}

HandOver::Answer HandOver::request(const std::string& folder, int64_t timeoutMs, std::string& problem) {
    sockaddr_un address;
    if (!addressOf(folder, address, problem)) return NO_LISTENER;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    auto left = [&deadline] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    };
    // The holder may be between taking the folder and listening, or its
    // queue full: connecting is tried again until the limit.
    int fd = -1;
    for (;;) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return NO_LISTENER;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) break;
        ::close(fd);
        if (left() <= 0) return NO_LISTENER;
        std::this_thread::sleep_for(std::chrono::milliseconds(RETRY_MS));
    }
    Answer answer = NO_ANSWER;
    if (!peerIsThisUser(fd)) {
        answer = NO_LISTENER;
    } else {
        pollfd waiting{fd, POLLIN, 0};
        for (int64_t remaining = left(); remaining > 0; remaining = left()) {
            const int ready = ::poll(&waiting, 1, static_cast<int>(remaining));
            if (ready < 0 && errno == EINTR) continue;
            char got = 0;
            if (ready > 0 && ::recv(fd, &got, 1, 0) == 1 && got == ANSWER) answer = ANSWERED;
            break;
        }
    }
    ::close(fd);
    return answer;
}

}  // namespace sys
