#include "platform/system/FolderLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/TempWorkDir.h"

namespace {

// A copy that holds the folder and has started a program of its own is
// killed with SIGKILL: the folder is free for the next start at once,
// though the program it started still runs.
TEST(FolderLockTest, ACopyKilledWithSigkillLeavesTheFolderFreeEvenWhileItsChildRuns) {
    rltest::TempWorkDir dir;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t copy = ::fork();
    if (copy == 0) {
        if (sys::FolderLock::take(".", "First copy").outcome != sys::FolderLock::HELD) ::_exit(1);
        // The end of the exec closes this pipe: the child runs the program.
        int execed[2];
        if (::pipe2(execed, O_CLOEXEC) != 0) ::_exit(1);
        const pid_t child = ::fork();
        if (child == 0) {
            ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(execed[1]);
        char none;
        if (::read(execed[0], &none, 1) != 0) ::_exit(1);
        ::write(ready[1], &child, sizeof child);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    pid_t child = 0;
    ASSERT_EQ(::read(ready[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    ::close(ready[0]);

    const sys::FolderLock::Result busy = sys::FolderLock::take(".", "Second copy");
    EXPECT_EQ(busy.outcome, sys::FolderLock::BUSY);
    EXPECT_EQ(busy.holder, "First copy");

    ::kill(copy, SIGKILL);
    ::waitpid(copy, nullptr, 0);
    EXPECT_EQ(::kill(child, 0), 0);
    EXPECT_EQ(sys::FolderLock::take(".", "Second copy").outcome, sys::FolderLock::HELD);
    sys::FolderLock::release();
    ::kill(child, SIGKILL);
}

}  // namespace
