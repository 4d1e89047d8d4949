#include "platform/system/HandOver.h"

#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

namespace sys {

namespace {

constexpr int BACKLOG = 8;
constexpr int RETRY_MS = 50;
constexpr char ANSWER = '1';

std::mutex g_lock;
int g_listener = -1;

// "\0rl-handover-UID-HASH": the folder's real path hashed (64-bit FNV-1a),
// so that the name is short however deep the folder lies.
socklen_t addressOf(const std::string& folder, sockaddr_un& address) {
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
    const std::string name = "rl-handover-" + std::to_string(::geteuid()) + "-" + hex;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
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
    const socklen_t size = addressOf(folder, address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, BACKLOG) != 0) {
        problem = std::strerror(errno);
        ::close(fd);
        return false;
    }
    g_listener = fd;
    return true;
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

HandOver::Answer HandOver::request(const std::string& folder, int64_t timeoutMs) {
    sockaddr_un address;
    const socklen_t size = addressOf(folder, address);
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
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), size) == 0) break;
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
