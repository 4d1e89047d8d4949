// The reader's confinement and its end: inside it no file or socket can be
// had, and a reader that a stop ends leaves nothing running.

#include "platform/system/MarkupReader.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace {

const sys::ReaderBudget BUDGET = sys::ReaderBudget::forLength(1000, 8);

TEST(MarkupReader, AConfinedReaderReachesNoFileAndNoSocket) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("reader-" + std::to_string(::getpid()));
    const sys::ReaderResult result = sys::runMarkupReader({"reach", file.string()}, BUDGET, {}, READER_PROBE);
    ASSERT_TRUE(result.answer.has_value()) << result.refusal;
    EXPECT_EQ(*result.answer, "open: Operation not permitted; socket: Operation not permitted; "
                              "local socket: Operation not permitted");
    EXPECT_FALSE(std::filesystem::exists(file));
}

// What a reader that was taken over could answer is read no further than
// its bound, and an answer no reader gives is refused.
TEST(MarkupReader, AnAnswerPastItsBoundOrMalformedIsRefused) {
    EXPECT_EQ(sys::runMarkupReader({"flood"}, BUDGET, {}, READER_PROBE).refusal,
              "its answer passed " + std::to_string(BUDGET.answerBytes) + " bytes");
    EXPECT_EQ(sys::runMarkupReader({"garble"}, BUDGET, {}, READER_PROBE).refusal, "its reader's answer was malformed");
}

TEST(MarkupReader, AStopOrAMissingProgramRefusesTheReadingAndLeavesNoChild) {
    int polls = 0;
    const sys::ReaderResult stopped =
        sys::runMarkupReader({"spin"}, BUDGET, [&] { return ++polls > 3; }, READER_PROBE);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.answer.has_value());
    EXPECT_EQ(stopped.refusal, "a stop was asked for");

    const sys::ReaderResult missing = sys::runMarkupReader({"spin"}, BUDGET, {}, "/nonexistent/markup-reader");
    EXPECT_FALSE(missing.answer.has_value());
    EXPECT_EQ(missing.refusal, "its reader could not be started: No such file or directory");

    // Left alone, the spinning reader is ended by its processor time.
    const sys::ReaderResult spun = sys::runMarkupReader({"spin"}, BUDGET, {}, READER_PROBE);
    EXPECT_EQ(spun.refusal, "its reader passed " + std::to_string(BUDGET.cpuSeconds) + " s of processor time");

    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
