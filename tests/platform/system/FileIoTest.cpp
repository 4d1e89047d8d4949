#include "platform/system/FileIo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/TempWorkDir.h"

namespace {

// O_TRUNC empties a file only once it is accepted: one linked elsewhere is
// refused with its contents.
TEST(FileIoTest, OpeningToTruncateEmptiesOnlyAFileAccepted) {
    rltest::TempWorkDir dir;
    for (const char* file : {"own", "elsewhere"}) rltest::writeFile(file, "kept\n");
    ASSERT_EQ(::link("elsewhere", "linked"), 0);
    std::string refusal;
    EXPECT_EQ(sys::openOwnFile("linked", O_WRONLY | O_TRUNC, refusal), -1);
    EXPECT_EQ(refusal, "it has another link elsewhere");
    EXPECT_EQ(rltest::readFile("elsewhere"), "kept\n");
    EXPECT_EQ(::close(sys::openOwnFile("own", O_WRONLY | O_TRUNC, refusal)), 0) << refusal;
    EXPECT_EQ(rltest::readFile("own"), "");
}

}  // namespace
