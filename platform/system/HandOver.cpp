#include "platform/system/HandOver.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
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
// The socket folder, held open while listening, and the socket's name in
// it, with the process that made it, removed at its end: the holder still
// has the folder then, so no later holder has its own socket there yet.
int g_folderFd = -1;
char g_name[64];
pid_t g_boundBy = -1;

void removeSocket() {
    if (g_boundBy == ::getpid() && g_folderFd >= 0) ::unlinkat(g_folderFd, g_name, 0);
}

void note(std::string& problem, const std::string& text) {
    if (!problem.empty()) problem += "; ";
    problem += text;
}

// Opens dir when it is a folder (not a link to one) of this user's that
// nobody else may enter, else -1 with why in problem. The folder opened is
// the one checked and used: it cannot be swapped in between. Without
// O_DIRECTORY, a link or a file opens too, and its own status says which.
int openPrivateFolder(const std::string& dir, std::string& problem) {
    struct stat st;
    const char* why = nullptr;
    int fd = -1;
    if (dir.empty() || dir[0] != '/') {
        why = "not an absolute path";
    } else if ((fd = ::open(dir.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)) < 0 || ::fstat(fd, &st) != 0) {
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
    if (!why) return fd;
    note(problem, "Refused the hand-over folder " + dir + ": " + why);
    if (fd >= 0) ::close(fd);
    return -1;
}

// The user's runtime folder, else a folder of the user's own under HOME,
// opened; -1 when neither serves.
int openSocketFolder(std::string& dir, std::string& problem) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) {
        dir = runtime;
        const int fd = openPrivateFolder(dir, problem);
        if (fd >= 0) return fd;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        note(problem, "No folder for the hand-over: HOME is not set");
        return -1;
    }
    dir = std::string(home) + "/.cache/rl-handover";
    // Made 0700 when missing; one that stood there already is checked below.
    makePrivateDirectories(dir);
    return openPrivateFolder(dir, problem);
}

// Where the hand-over of a folder is: the socket folder, open, and in it
// "rl-handover-UID-HASH", the folder's real path hashed (64-bit FNV-1a).
// The address names the socket through the open folder, so that it fits a
// socket address however deep either folder lies.
struct Place {
    std::string dir;
    int folderFd = -1;
    char name[sizeof g_name] = {};
    sockaddr_un address{};

    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place() {
        if (folderFd >= 0) ::close(folderFd);
    }
    std::string shown() const { return dir + "/" + name; }
};

bool locate(const std::string& folder, Place& place, std::string& problem) {
    place.folderFd = openSocketFolder(place.dir, problem);
    if (place.folderFd < 0) return false;
    char resolved[PATH_MAX];
    const std::string path = ::realpath(folder.c_str(), resolved) ? resolved : folder;
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : path) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    std::snprintf(place.name, sizeof place.name, "rl-handover-%u-%016llx", static_cast<unsigned>(::geteuid()),
                  static_cast<unsigned long long>(hash));
    place.address.sun_family = AF_UNIX;
    // At most 64 characters: it always fits.
    std::snprintf(place.address.sun_path, sizeof place.address.sun_path, "/proc/self/fd/%d/%s", place.folderFd,
                  place.name);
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
    Place place;
    if (!locate(folder, place, problem)) return false;
    // A holder killed before it could remove its socket left it behind: the
    // folder's holder now is this process, and nobody else listens for it.
    struct stat st;
    if (::fstatat(place.folderFd, place.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(st.st_mode)) {
        ::unlinkat(place.folderFd, place.name, 0);
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        note(problem, std::strerror(errno));
        return false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&place.address), sizeof place.address) != 0 ||
        ::listen(fd, BACKLOG) != 0) {
        note(problem, place.shown() + ": " + std::strerror(errno));
        ::close(fd);
        return false;
    }
    g_listener = fd;
    g_folderFd = place.folderFd;
    place.folderFd = -1;
    std::memcpy(g_name, place.name, sizeof g_name);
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
    ::close(g_folderFd);
    g_folderFd = -1;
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
    Place place;
    if (!locate(folder, place, problem)) return NO_LISTENER;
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
        if (::connect(fd, reinterpret_cast<sockaddr*>(&place.address), sizeof place.address) == 0) break;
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
