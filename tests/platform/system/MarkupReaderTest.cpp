// The reader's confinement and its end: inside it no file or socket can be
// had, and a reader that a stop ends leaves nothing running; readers at once
// stay within their memory bound, and a reader ends with its program.

#include "platform/system/MarkupReader.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/system/MarkupDocument.h"
#include "tests/support/Processes.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const sys::ReaderBudget BUDGET = sys::ReaderBudget::forLength(1000, 8);

// The probe readers of parent running at one moment, with their memory
// limits (their second argument).
std::vector<std::pair<pid_t, size_t>> probeReaders(pid_t parent) {
    std::vector<std::pair<pid_t, size_t>> readers;
    for (const auto& process : rltest::runningChildren(parent, READER_PROBE)) {
        if (process.args.size() == 5) readers.emplace_back(process.pid, std::stoull(process.args[2]));
    }
    return readers;
}

sys::ReaderResult hold(size_t memory, int ms, const std::function<bool()>& stop = {}) {
    sys::ReaderBudget budget = BUDGET;
    budget.memoryBytes = memory;
    return sys::runMarkupReader({"hold", std::to_string(ms)}, budget, stop, READER_PROBE);
}

TEST(MarkupReader, AConfinedReaderReachesNoFileAndNoSocket) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("reader-" + std::to_string(::getpid()));
    const sys::ReaderResult result = sys::runMarkupReader({"reach", file.string()}, BUDGET, {}, READER_PROBE);
    ASSERT_TRUE(result.answer.has_value()) << result.refusal;
    EXPECT_EQ(*result.answer, "open: Operation not permitted; socket: Operation not permitted; "
                              "local socket: Operation not permitted; futex wake: done; "
                              "futex lock pi: Operation not permitted; dontneed: done; "
                              "random: Operation not permitted");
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

// A flood of values whose limits pass the bound two at a time runs two at
// a time, small values run several at once, and a value whose limit alone
// passes the bound runs alone, before a stream of small ones behind it.
TEST(MarkupReader, ReadersAtOnceKeepTheirMemoryLimitsWithinTheBound) {
    const size_t before = sys::readerMemoryBound();
    const size_t bound = size_t{1} << 30, large = size_t{400} << 20, small = size_t{64} << 20;
    sys::setReaderMemoryBound(bound);
    std::atomic<bool> sampling{true};
    std::atomic<size_t> sharedSum{0}, peak{0};
    std::thread sampler([&] {
        while (sampling) {
            const auto readers = probeReaders(::getpid());
            size_t sum = 0;
            for (const auto& reader : readers) sum += reader.second;
            if (readers.size() > 1 && sum > sharedSum) sharedSum = sum;
            if (readers.size() > peak) peak = readers.size();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto flood = [](int threads, size_t memory) {
        std::vector<std::thread> senders;
        std::atomic<int> held{0};
        for (int i = 0; i < threads; ++i) {
            senders.emplace_back([&] {
                for (int n = 0; n < 2; ++n) held += hold(memory, 200).answer == "held";
            });
        }
        for (auto& sender : senders) sender.join();
        return held.load();
    };

    EXPECT_EQ(flood(8, large), 16);
    EXPECT_EQ(peak.exchange(0), 2U);
    const size_t atOnce = std::min(4U, std::clamp(std::thread::hardware_concurrency(), 2U, 8U));
    EXPECT_EQ(flood(8, small), 16);
    EXPECT_GE(peak.load(), atOnce);

    std::atomic<bool> streaming{true};
    std::atomic<int> streamed{0};
    std::vector<std::thread> stream;
    for (int i = 0; i < 6; ++i) {
        stream.emplace_back([&] {
            while (streaming) streamed += hold(small, 300).answer == "held";
        });
    }
    for (const auto until = Clock::now() + std::chrono::seconds(60); streamed < 12 && Clock::now() < until;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // In turn it waits for the readers before it, well under a second;
    // passed by the stream, it would wait until the stream ends.
    const auto waitUntil = Clock::now() + std::chrono::seconds(20);
    const sys::ReaderResult alone = hold(bound + small, 50, [&] { return Clock::now() > waitUntil; });
    EXPECT_EQ(alone.answer, "held") << alone.refusal;
    streaming = false;
    for (auto& sender : stream) sender.join();
    sampling = false;
    sampler.join();
    EXPECT_LE(sharedSum.load(), bound);
    sys::setReaderMemoryBound(before);
}

// The program is killed while its reader sleeps: the kernel ends the reader.
TEST(MarkupReader, AReaderEndsWithTheProgramThatStartedIt) {
    char* args[] = {const_cast<char*>(READER_PROBE), const_cast<char*>("start"), nullptr};
    pid_t program = -1;
    ASSERT_EQ(::posix_spawn(&program, READER_PROBE, nullptr, nullptr, args, environ), 0);
    std::vector<std::pair<pid_t, size_t>> readers;
    for (const auto until = Clock::now() + std::chrono::seconds(60); readers.empty() && Clock::now() < until;) {
        readers = probeReaders(program);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    ASSERT_EQ(readers.size(), 1U);
    const auto killed = Clock::now();
    const pid_t reader = readers[0].first;
    while (rltest::runningProcess(reader, READER_PROBE) && Clock::now() < killed + std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool ended = !rltest::runningProcess(reader, READER_PROBE);
    if (!ended) ::kill(reader, SIGKILL);
    EXPECT_TRUE(ended);
}

// Formatting elements the parser copies into every paragraph come back,
// however many; any other node takes a byte of the page.
TEST(MarkupDocument, AnAnswerWithMoreNodesThanItsPageMakesIsRefused) {
    std::string page = "<p>";
    for (int i = 0; i < 100; ++i) page += "<b id=" + std::to_string(i) + ">";
    for (int i = 0; i < 400; ++i) page += "<p>x";
    const sys::ReaderOutcome honest = sys::flattenDocument(page, size_t{64} << 20);
    const auto nodes = sys::unflattenDocument(honest.answer, page.size());
    ASSERT_TRUE(nodes.has_value());
    EXPECT_GT(nodes->size(), 10 * page.size());

    const auto texts = [](int count) {
        std::string answer;
        for (int i = 0; i < count; ++i) {
            sys::appendNumber(answer, 1);
            answer += 'T';
            sys::appendField(answer, "x");
        }
        return answer;
    };
    EXPECT_TRUE(sys::unflattenDocument(texts(4 + 3), 4).has_value());
    EXPECT_FALSE(sys::unflattenDocument(texts(4 + 3 + 1), 4).has_value());
}

}  // namespace
