#include "foundation/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "foundation/ExceptionUtil.h"
#include "foundation/TempFiles.h"
#include "platform/system/FileIo.h"

namespace foundation {

std::atomic<int> Logger::m_loggingLevel{Logger::LEVEL_NONE};
std::atomic<bool> Logger::m_useConsole{false};

namespace {

const char* const DEFAULT_LOG = "default.log";

// One lock for the path, the writer and every entry, so that a path change
// can never race with an entry that is opening the file.
std::mutex& logLock() {
    static std::mutex m;
    return m;
}
std::string& logFilePath() {
    static std::string path = DEFAULT_LOG;
    return path;
}
struct LogFile {
    int fd = -1;
    // The last entry did not reach the file whole: the next one starts on a
    // line of its own.
    bool torn = false;
    // The file last refused, said once on standard error.
    std::string refused;

    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};
LogFile& logFile() {
    static LogFile file;
    return file;
}
// "MM/dd/yy hh:mm a", by hand so that the program's locale cannot change or
// drop the AM/PM marker.
std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    char buf[64];
    // Only integer conversions, which no locale changes.
    std::snprintf(buf, sizeof buf, "%02d/%02d/%02d %02d:%02d %s", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100, hour, local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
    return buf;
}

}  // namespace

void Logger::setLogFilePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(logLock());
    if (logFilePath() == DEFAULT_LOG) {
        // The default file is only a stop-gap: the next entry opens the new one.
        logFile().close();
    }
    logFilePath() = path;
}

std::string Logger::getLogFilePath() {
    std::lock_guard<std::mutex> lock(logLock());
    return logFilePath();
}

void Logger::log(const std::string& message, const std::exception* failure) {
    std::string entry = timestamp() + " - ";
    if (!message.empty()) {
        entry += message;
        if (failure) entry += ": " + ExceptionUtil::getStackTrace(failure);
    } else if (failure) {
        entry += ExceptionUtil::getStackTrace(failure);
    }
    // An empty entry ends its line too, so that the next entry starts clean.
    entry += '\n';

    std::lock_guard<std::mutex> lock(logLock());
    LogFile& file = logFile();
    if (file.fd < 0) {
        const std::string& path = logFilePath();
        std::string refusal;
        file.fd = sys::openPrivateAppend(path, true, refusal);
        if (file.fd < 0 && !refusal.empty()) {
            // Nowhere else to say it: the log is what was refused.
            if (file.refused != path) std::fprintf(stderr, "Refused the log file %s: %s\n", path.c_str(), refusal.c_str());
            file.refused = path;
            return;
        }
        file.refused.clear();
        if (file.fd < 0) {
            std::fprintf(stdout, "IOException: Unable to open log file %s: %s\n", path.c_str(), std::strerror(errno));
            std::fflush(stdout);
            return;
        }
        // A writer that died mid-entry left a line without its end.
        struct stat st {};
        char last = '\n';
        file.torn = ::fstat(file.fd, &st) == 0 && st.st_size > 0 && ::pread(file.fd, &last, 1, st.st_size - 1) == 1 &&
                    last != '\n';
    }
    if (m_useConsole.load(std::memory_order_relaxed)) {
        std::fwrite(entry.data(), 1, entry.size(), stdout);
        std::fflush(stdout);
    }
    if (file.torn) entry.insert(entry.begin(), '\n');
    if (int err = sys::writeAll(file.fd, entry)) {
        if (!file.torn) {
            std::fprintf(stdout, "IOException: Unable to write log file %s: %s\n", logFilePath().c_str(),
                         std::strerror(err));
            std::fflush(stdout);
        }
        file.torn = true;
        return;
    }
    file.torn = false;
}

void Logger::close() {
    std::lock_guard<std::mutex> lock(logLock());
    logFile().close();
}

bool Logger::writeFileChecked(const std::string& path, const std::string& bytes, bool durable) {
    // A name that the owner of the folder recognises at its next start,
    // should this process die before the rename.
    std::string tmp = TempFiles::nameFor(path);
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    int fd = sys::createPrivate(tmp, true);
    auto fail = [&](const std::string& what, int err) {
        std::string text = "IOException: " + what + " " + path + ": " + std::strerror(err);
        std::fprintf(stdout, "%s\n", text.c_str());
        std::fflush(stdout);
        if (getLevel() > LEVEL_NONE) log("Unable to write file " + path + ": " + std::strerror(err), nullptr);
        return false;
    };
    if (fd < 0) return fail("Unable to create", errno);
    if (int err = sys::writeAll(fd, bytes)) {
        ::close(fd);
        ::unlink(name.data());
        return fail("Unable to write", err);
    }
    if ((durable && ::fsync(fd) != 0) || ::close(fd) != 0) {
        int err = errno;
        ::unlink(name.data());
        return fail("Unable to write", err);
    }
    if (std::rename(name.data(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(name.data());
        return fail("Unable to replace", err);
    }
    return true;
}

void Logger::writeFile(const std::string& path, const std::string& text) { writeFileChecked(path, text); }

void Logger::writeFileBytes(const std::string& path, const std::vector<unsigned char>& data) {
    writeFileChecked(path, std::string(data.begin(), data.end()));
}

}  // namespace foundation
