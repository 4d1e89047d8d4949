/*
 * Wraps POSIX file calls in static helpers that report failures as FileUtil::IOException, built on
 * shared local helpers for examining paths, listing directories and owning descriptors. copyFile
 * writes into a private temporary file beside the target, syncs it and renames it into place.
 * Deletion recurses: forceDelete sends directories to deleteDirectory, which empties them through
 * cleanDirectory, which calls forceDelete on each entry. overwriteFiles walks the source tree,
 * renaming each file over its target and logging the outcome instead of throwing.
 */
#include "foundation/FileUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "foundation/LogText.h"
#include "foundation/Logger.h"
#include "foundation/TempFiles.h"
#include "platform/system/FileIo.h"

namespace foundation {

namespace {

using IOException = FileUtil::IOException;

// Reads errno at call time, so it must be called straight after the failing system call, before
// anything else can change errno.
std::string reason() { return std::strerror(errno); }

// Joins without doubling the slash: ("a/", "b") and ("a", "b") both give "a/b"; an empty dir gives
// "/b".
std::string child(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Whether something (a dangling link included) is at the path.
bool present(const std::string& path, struct stat* st = nullptr) {
    struct stat local;
    // lstat examines a link itself, so a dangling link still counts as present.
    if (::lstat(path.c_str(), st ? st : &local) == 0) return true;
    // ENOTDIR means a path component is not a directory, so nothing can be there; any other error,
    // such as EACCES, throws.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw IOException("Unable to examine " + path + ": " + reason());
}

// Owns one descriptor and closes it on destruction; a negative value means it holds none.
class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Returns close's result so that an error reported only at close can be caught; setting -1
    // keeps the destructor from closing it a second time.
    int closeNow() {
        int rc = ::close(m_fd);
        m_fd = -1;
        return rc;
    }
    void reset() {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

std::string readAll(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw IOException(path + " (" + reason() + ")");
    std::string text;
    // sys::readAll returns its error number instead of leaving it in errno, so that number is what
    // goes to strerror.
    if (int err = sys::readAll(fd.get(), text)) throw IOException(path + " (" + std::strerror(err) + ")");
    return text;
}

// The names in a directory, in the order the system lists them.
std::vector<std::string> listNames(const std::string& dir) {
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
    if (!d) throw IOException("Unable to list directory " + dir + ": " + reason());
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure, and only a nonzero errno tells them
    // apart, so errno is cleared before every call.
    errno = 0;
    while (struct dirent* e = ::readdir(d.get())) {
        std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
        errno = 0;
    }
    if (errno != 0) throw IOException("Unable to list directory " + dir + ": " + reason());
    return names;
}

// mkdir -p, each folder made the owner's alone; answers whether the
// directory exists afterwards.
bool makeDirectories(const std::string& path) { return sys::makePrivateDirectories(path) == 0; }

}  // namespace

bool FileUtil::doesFileExist(const std::string& path) {
    struct stat st;
    // stat follows links, so a dangling link counts as absent here, unlike in present().
    return ::stat(path.c_str(), &st) == 0;
}

void FileUtil::copyFile(const std::string& from, const std::string& to) {
    Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) throw IOException(from + " (" + reason() + ")");
    struct stat src;
    if (::fstat(in.get(), &src) != 0) throw IOException(from + " (" + reason() + ")");
    if (S_ISDIR(src.st_mode)) throw IOException(from + " (Is a directory)");

    // Write through a link to the file it names, as truncating would.
    std::string target = to;
    struct stat lst;
    // When `to` is a link, the file it names is replaced and the link stays; if realpath fails, as
    // for a dangling link, the rename replaces the link itself.
    if (::lstat(to.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(to.c_str(), resolved)) target = resolved;
    }
    struct stat dst;
    if (::stat(target.c_str(), &dst) == 0) {
        // The same device and inode means one file reached by two paths; the throw comes before
        // any temporary file exists, so nothing is touched.
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) {
            throw IOException("Source and destination are the same file: " + from + " and " + to);
        }
        if (S_ISDIR(dst.st_mode)) throw IOException(to + " (Is a directory)");
    }

    // A name that the owner of the folder recognises at its next start,
    // should this process die before the rename.
    const std::string temp = TempFiles::nameFor(target);
    // The copy is the owner's alone, whatever the mode of the file it replaces.
    Fd out(sys::createPrivate(temp, true));
    if (out.get() < 0) throw IOException(to + " (" + reason() + ")");
    // From here on, every failure removes the temporary file before rethrowing, so no partial copy
    // stays beside the target.
    try {
        std::string bytes;
        if (int err = sys::readAll(in.get(), bytes)) throw IOException(from + " (" + std::strerror(err) + ")");
        if (int err = sys::writeAll(out.get(), bytes)) {
            throw IOException("Unable to write " + to + ": " + std::strerror(err));
        }
        in.reset();
        // fsync runs before the rename so the bytes are on disk before the name points at them;
        // close is checked because it can report a deferred write error.
        if (::fsync(out.get()) != 0 || out.closeNow() != 0) {
            throw IOException(to + " (" + reason() + ")");
        }
        if (::rename(temp.c_str(), target.c_str()) != 0) throw IOException(to + " (" + reason() + ")");
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
}

std::string FileUtil::readFileIntoString(const std::string& path) {
    try {
        return readAll(path);
    } catch (const IOException& e) {
        // Returning "" makes an unreadable file look like an empty one to the caller.
        Logger::error("Unable to read from file " + path, e);
        return "";
    }
}

std::string FileUtil::readFileIntoStringWithThrow(const std::string& path) {
    try {
        return readAll(path);
    } catch (const IOException& e) {
        // The path appears twice, e.g. "Unable to read from file a.txt: a.txt (No such file or
        // directory)".
        throw IOException("Unable to read from file " + path + ": " + e.what());
    }
}

std::vector<std::string> FileUtil::listFiles(const std::string& dir) { return listNames(dir); }

void FileUtil::forceDelete(const std::string& file) {
    struct stat st;
    bool exists;
    try {
        // present's own message is replaced by the fixed one; st is filled only when it returns
        // true.
        exists = present(file, &st);
    } catch (const IOException&) {
        throw IOException("Unable to delete file: " + file);
    }
    if (!exists) return;
    // st comes from lstat, so a link to a directory is unlinked below, never followed.
    if (S_ISDIR(st.st_mode)) {
        deleteDirectory(file);
        return;
    }
    // ENOENT is ignored, so a file removed meanwhile counts as deleted.
    if (::unlink(file.c_str()) != 0 && errno != ENOENT) throw IOException("Unable to delete file: " + file);
}

void FileUtil::deleteDirectory(const std::string& dir) {
    struct stat st;
    if (!present(dir, &st)) return;
    if (S_ISLNK(st.st_mode)) {
        if (::unlink(dir.c_str()) != 0 && errno != ENOENT) throw IOException("Unable to delete directory " + dir + ".");
        return;
    }
    // cleanDirectory throws if any entry remains, so rmdir is not attempted then.
    cleanDirectory(dir);
    if (::rmdir(dir.c_str()) != 0 && errno != ENOENT) throw IOException("Unable to delete directory " + dir + ".");
}

void FileUtil::cleanDirectory(const std::string& dir) {
    struct stat st;
    // stat follows links, so a link passed here directly has its target's contents deleted.
    if (::stat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) throw std::invalid_argument(dir + " does not exist");
        throw IOException("Unable to examine " + dir + ": " + reason());
    }
    if (!S_ISDIR(st.st_mode)) throw std::invalid_argument(dir + " is not a directory");
    // Only the last failure is kept; earlier ones are dropped and the loop goes on.
    std::unique_ptr<IOException> last;
    for (const auto& name : listNames(dir)) {
        try {
            forceDelete(child(dir, name));
        } catch (const IOException& e) {
            last = std::make_unique<IOException>(e);
        }
    }
    if (last) throw *last;
}

void FileUtil::deleteDirAndFiles(const std::string& file) {
    try {
        forceDelete(file);
    } catch (const std::exception& e) {
        Logger::error("Unable to delete: " + file, e);
    }
}

bool FileUtil::overwriteFiles(const std::string& from, const std::string& to) {
    // The paths may hold names that came from an archive.
    const std::string shownFrom = LogText::escape(from);
    const std::string shownTo = LogText::escape(to);
    // "Not moved" is the move's own line, as "Moved" is; why follows on a
    // line of its own, as an error.
    auto notMoved = [&](const std::string& why) {
        Logger::info("Not moved: " + shownFrom + " to " + shownTo);
        Logger::error("Unable to move to " + shownTo + ": " + LogText::escape(why));
        return false;
    };
    struct stat st;
    try {
        // A missing source returns true: there is nothing to move.
        if (!present(from, &st)) return true;
    } catch (const std::exception& e) {
        return notMoved(e.what());
    }
    if (S_ISDIR(st.st_mode)) {
        struct stat existing;
        // stat follows links, so a link to a directory at `to` counts as a folder.
        bool existed = ::stat(to.c_str(), &existing) == 0;
        if (existed && !S_ISDIR(existing.st_mode)) return notMoved("a file stands where the folder goes");
        if (!makeDirectories(to)) return notMoved(reason());
        // "Created" is logged only when `to` did not exist before.
        if (!existed) Logger::info("Created: " + shownTo);
        std::vector<std::string> names;
        try {
            names = listNames(from);
        } catch (const std::exception& e) {
            return notMoved(e.what());
        }
        bool allMoved = true;
        // One failed entry does not stop the rest; the source directories themselves stay in
        // place.
        for (const auto& name : names) {
            if (!overwriteFiles(child(from, name), child(to, name))) allMoved = false;
        }
        return allMoved;
    }
    // One rename puts the new file in place of the old one: whenever the
    // move stops, the target is the old file or the new one, never missing.
    struct stat target;
    // lstat does not follow a link here, so a link at `to` is replaced by the rename, not entered.
    if (::lstat(to.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
        return notMoved("a folder stands where the file goes");
    }
    // rename fails with EXDEV across filesystems; such a file is reported as not moved.
    if (::rename(from.c_str(), to.c_str()) == 0) {
        Logger::info("Moved: " + shownFrom + " to " + shownTo);
        return true;
    }
    return notMoved(reason());
}

}  // namespace foundation
