#include "platform/system/HandOver.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "tests/support/TempWorkDir.h"

namespace {

// Binds the name the hand-over of folder once had among abstract sockets,
// which any local user could take first.
int bindOldName(const std::string& folder) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : std::filesystem::canonical(folder).string()) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "rl-handover-%u-%016llx",
                                     ::geteuid(), static_cast<unsigned long long>(hash));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + length);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd, 1) != 0) return -1;
    return fd;
}

int exitCodeOf(pid_t pid) {
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Whoever took an address first does not stop the hand-over: neither the
// old abstract name bound by someone else, nor the socket that a holder
// killed before its end left behind. A runtime folder that others may enter
// is refused, said on both sides, and a folder of the user's own serves.
TEST(HandOverTest, AnAddressTakenFirstDoesNotStopTheHandOver) {
    rltest::TempWorkDir dir;
    const int squatter = bindOldName(".");
    ASSERT_GE(squatter, 0);
    ASSERT_EQ(::mkdir("runtime", 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", dir.file("runtime").c_str(), 1);
    ::setenv("HOME", dir.path().c_str(), 1);
    for (const mode_t mode : {0700, 0750}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod("runtime", mode), 0);
        const pid_t killed = ::fork();
        if (killed == 0) {
            std::string problem;
            ::_exit(sys::HandOver::listen(".", problem) ? 0 : 1);
        }
        ASSERT_EQ(exitCodeOf(killed), 0);

        int said[2];
        ASSERT_EQ(::pipe(said), 0);
        const pid_t holder = ::fork();
        if (holder == 0) {
            std::string problem;
            const bool listening = sys::HandOver::listen(".", problem);
            ::write(said[1], problem.data(), problem.size());
            ::close(said[1]);
            int taken = 0;
            for (int polls = 0; listening && taken == 0 && polls < 3000; ++polls) {
                taken = sys::HandOver::takeRequests();
                if (taken == 0) ::poll(nullptr, 0, 10);
            }
            ::_exit(taken == 1 ? 0 : 1);
        }
        ::close(said[1]);
        std::string holderProblem;
        char buffer[512];
        for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;) holderProblem.append(buffer, n);
        ::close(said[0]);

        std::string problem;
        EXPECT_EQ(sys::HandOver::request(".", 30000, problem), sys::HandOver::ANSWERED) << holderProblem;
        EXPECT_EQ(exitCodeOf(holder), 0);
        EXPECT_EQ(problem, holderProblem);
        EXPECT_EQ(problem.find(dir.file("runtime") + ": others may enter it") != std::string::npos, mode != 0700)
            << problem;
    }
    EXPECT_EQ(rltest::fileMode(dir.file(".cache/rl-handover")), 0700u);
    ::close(squatter);
}

}  // namespace
