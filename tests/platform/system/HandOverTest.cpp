#include "platform/system/HandOver.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/system/FileIo.h"
#include "tests/support/TempWorkDir.h"

namespace {

// The name of the working folder's hand-over.
std::string handOverName() {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : std::filesystem::current_path().string()) hash = (hash ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "rl-handover-%u-%016llx", ::geteuid(), static_cast<unsigned long long>(hash));
    return name;
}

// A listening socket at address (abstract when it starts with '\0').
int listening(const std::string& address) {
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    address.copy(at.sun_path, sizeof at.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.size());
    return ::bind(fd, reinterpret_cast<sockaddr*>(&at), size) == 0 && ::listen(fd, 1) == 0 ? fd : -1;
}

// A start that holds the working folder and a second start that asks it to
// show itself (a thread takes the requests); what each side said goes into
// heard and said.
sys::HandOver::Answer handOver(std::string& heard, std::string& said) {
    if (!sys::HandOver::listen(".", heard)) return sys::HandOver::NO_LISTENER;
    std::atomic<bool> asked{false};
    std::thread holder([&] {
        while (!asked && sys::HandOver::takeRequests() == 0) std::this_thread::yield();
    });
    const sys::HandOver::Answer answer = sys::HandOver::request(".", 30000, said);
    asked = true;
    holder.join();
    return answer;
}

// Addresses taken first do not stop the hand-over: the abstract name it
// once had, bound by someone else, and the socket that a holder killed
// before its end left behind. A runtime folder that others may enter is
// refused, and both sides say so.
TEST(HandOverTest, AnAddressTakenFirstDoesNotStopTheHandOver) {
    rltest::TempWorkDir dir;
    ASSERT_EQ(::mkdir("runtime", 0700), 0);
    ASSERT_EQ(::chmod("runtime", 0750), 0);
    ::setenv("XDG_RUNTIME_DIR", dir.file("runtime").c_str(), 1);
    ::setenv("HOME", dir.path().c_str(), 1);
    const int squatter = listening(std::string(1, '\0') + handOverName());
    ASSERT_GE(squatter, 0);
    ASSERT_EQ(sys::makePrivateDirectories(".cache/rl-handover"), 0);
    ASSERT_EQ(::close(listening(dir.file(".cache/rl-handover/" + handOverName()))), 0);

    std::string problem, said;
    EXPECT_EQ(handOver(problem, said), sys::HandOver::ANSWERED) << problem;
    EXPECT_EQ(problem, "Refused the hand-over folder " + dir.file("runtime") + ": others may enter it");
    EXPECT_EQ(said, problem);
    ::close(squatter);
    sys::HandOver::stop();
}

// Without a runtime folder, the socket lies under HOME, however long its
// path: longer than a socket address holds.
TEST(HandOverTest, AHomeDeeperThanASocketAddressHoldsStillHandsOver) {
    rltest::TempWorkDir dir;
    const std::string home = dir.file(std::string(120, 'h'));
    ASSERT_EQ(sys::makePrivateDirectories(home), 0);
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("HOME", home.c_str(), 1);
    std::string problem;
    EXPECT_EQ(handOver(problem, problem), sys::HandOver::ANSWERED) << problem;
    struct stat st;
    EXPECT_TRUE(::lstat((home + "/.cache/rl-handover/" + handOverName()).c_str(), &st) == 0 && S_ISSOCK(st.st_mode));
    sys::HandOver::stop();
}

}  // namespace
