#include "platform/system/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace sys {

int writeAll(int fd, const void* data, size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, next, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        next += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

int readAll(int fd, std::string& out) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return 0;
        out.append(buffer, static_cast<size_t>(n));
    }
}

int createPrivate(const std::string& path, bool replaceStale) {
    if (replaceStale && ::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int openOwnFile(const std::string& path, int flags, std::string& refusal) {
    refusal.clear();
    auto refuse = [&refusal](int fd, const char* why) {
        refusal = why;
        if (fd >= 0) ::close(fd);
        errno = EPERM;
        return -1;
    };
    struct stat st;
    // A device is not even opened: opening some has effects of its own.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        return refuse(-1, S_ISLNK(st.st_mode) ? "it is a symbolic link" : "it is not a regular file");
    }
    // Truncated only once accepted: a file refused is left as it was.
    const int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return errno == ELOOP ? refuse(-1, "it is a symbolic link") : -1;
    auto fail = [fd] {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    };
    // What the name held when it was opened, which may have changed since.
    if (::fstat(fd, &st) != 0) return fail();
    if (!S_ISREG(st.st_mode)) return refuse(fd, "it is not a regular file");
    if (st.st_uid != ::geteuid()) return refuse(fd, "it belongs to another user");
    if (st.st_nlink != 1) return refuse(fd, "it has another link elsewhere");
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return fail();
    // A file of an earlier run, made before its files were kept private.
    if ((st.st_mode & 077) != 0) ::fchmod(fd, st.st_mode & 0700);
    if ((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) return fail();
    return fd;
}

int openPrivateAppend(const std::string& path, bool readable, std::string& refusal) {
    return openOwnFile(path, (readable ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT, refusal);
}

int makePrivateDirectories(const std::string& path) {
    if (path.empty()) return 0;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const size_t slash = trimmed.find_last_of('/');
    if (slash != std::string::npos && slash > 0) {
        if (int err = makePrivateDirectories(trimmed.substr(0, slash))) return err;
    }
    if (::mkdir(trimmed.c_str(), 0700) == 0) return 0;
    if (errno == EEXIST && ::stat(trimmed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
    return errno;
}

}  // namespace sys
