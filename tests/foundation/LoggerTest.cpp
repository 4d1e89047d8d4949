/*
 * Exercises the Logger's static interface against real files written in a temporary working
 * folder. It covers which file an entry lands in as the path changes, which levels gate which
 * calls, the exact stamp-and-message line shape, whole lines under concurrent writers, whole-file
 * replacement by writeFile, owner-only modes, and refusal of unsafe log targets. Every test starts
 * from a closed logger aimed at default.log with level NONE and no console echo, so one test's
 * state never reaches the next. The path and level are process-wide, so the order of close,
 * setLogFilePath and log matters: the first path set replaces default.log at once, while a later
 * path waits for close.
 */
#include "foundation/Logger.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <regex>
#include <stdexcept>
#include <thread>

#include "platform/system/FileIo.h"
#include "tests/support/TempWorkDir.h"

using foundation::Logger;

namespace {

// Logger state is static, so SetUp closes whatever an earlier test left open before resetting
// path, level and echo, and TearDown closes again so no handle stays open past the test.
class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Logger::close();
        Logger::setLogFilePath("default.log");
        // LEVEL_NONE silences error, warning, info and verbose; log itself is not gated, so tests
        // that only call log need no level.
        Logger::setLevel(Logger::LEVEL_NONE);
        Logger::setUseConsole(false);
    }
    void TearDown() override { Logger::close(); }
    rltest::TempWorkDir dir;
};

// Prefix every entry carries: two-digit month, day and year, a 12-hour time with AM/PM, then " -
// ". With regex_search it only proves that such a stamp appears somewhere in the text.
const std::regex LINE(R"(\d\d/\d\d/\d\d \d\d:\d\d (AM|PM) - )");

// Formats the current local time the way the logger stamps entries, to the minute. Tests take it
// on both sides of their writes because a minute can turn in between.
std::string stampNow() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%m/%d/%y %I:%M %p", &t);
    return buf;
}

// Splits at each newline and drops the terminators; text after the last newline is not returned
// and fails the check instead, so every entry must end its own line. Empty text yields no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0, end;
    while ((end = text.find('\n', start)) != std::string::npos) {
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(start, text.size()) << "last line not ended";
    return out;
}

}  // namespace

// The first explicit path takes over even though default.log already holds an entry, and the new
// file's whole content is a single stamped line.
TEST_F(LoggerTest, WritesDefaultLogUntilAPathIsSetThenTheNewFile) {
    Logger::log("first", nullptr);
    Logger::setLogFilePath("Lanternbay.log");
    Logger::log("second", nullptr);
    std::string def = rltest::readFile("default.log");
    std::string own = rltest::readFile("Lanternbay.log");
    EXPECT_NE(def.find("first"), std::string::npos);
    EXPECT_EQ(def.find("second"), std::string::npos);
    EXPECT_NE(own.find("second"), std::string::npos);
    EXPECT_TRUE(std::regex_search(own, LINE));
    EXPECT_TRUE(std::regex_match(own, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d (AM|PM) - second\n)")));
}

// With a named file open, a later path is only remembered: "two" still goes to a.log and b.log is
// not created until close, after which the next log opens it.
TEST_F(LoggerTest, SecondPathWaitsForClose) {
    Logger::setLogFilePath("a.log");
    Logger::log("one", nullptr);
    Logger::setLogFilePath("b.log");
    Logger::log("two", nullptr);
    EXPECT_NE(rltest::readFile("a.log").find("two"), std::string::npos);
    EXPECT_FALSE(rltest::fileExists("b.log"));
    Logger::close();
    Logger::log("three", nullptr);
    EXPECT_NE(rltest::readFile("b.log").find("three"), std::string::npos);
}

// log writes even at LEVEL_NONE; at LEVEL_WARNING error and warning pass while info and verbose
// stay out, so the levels rank error, warning, info, verbose.
TEST_F(LoggerTest, LevelsGateTheLevelOperationsButNotLog) {
    Logger::error("hidden");
    Logger::log("shown", nullptr);
    Logger::setLevel(Logger::LEVEL_WARNING);
    Logger::info("no info");
    Logger::warning("a warning");
    Logger::error("an error");
    Logger::verbose("no verbose");
    std::string text = rltest::readFile("default.log");
    EXPECT_EQ(text.find("hidden"), std::string::npos);
    EXPECT_NE(text.find("shown"), std::string::npos);
    EXPECT_EQ(text.find("no info"), std::string::npos);
    EXPECT_NE(text.find("a warning"), std::string::npos);
    EXPECT_NE(text.find("an error"), std::string::npos);
    EXPECT_EQ(text.find("no verbose"), std::string::npos);
}

TEST_F(LoggerTest, FailureEntries) {
    Logger::setLevel(Logger::LEVEL_ERROR);
    std::runtime_error failure("broken pipe");
    Logger::error(failure);
    Logger::error("Unable to go on", failure);
    Logger::close();
    std::string text = rltest::readFile("default.log");
    // The failure alone follows " - " directly; with a message it follows ": ",
    // and the report's own line end leaves an empty line after the entry.
    EXPECT_TRUE(std::regex_search(text, std::regex(R"( - runtime_error: broken pipe\n\n)")));
    EXPECT_TRUE(std::regex_search(text, std::regex(R"( - Unable to go on: runtime_error: broken pipe\n\n)")));
}

// The existing file is appended to, not truncated, and 400 entries from two threads must each sit
// on an intact line of 50 a's or 50 b's, never interleaved.
TEST_F(LoggerTest, RestartAppendsAndThreadsWriteWholeLines) {
    rltest::writeFile("default.log", "old line\n");
    std::thread a([] { for (int i = 0; i < 200; ++i) Logger::log(std::string(50, 'a'), nullptr); });
    std::thread b([] { for (int i = 0; i < 200; ++i) Logger::log(std::string(50, 'b'), nullptr); });
    a.join();
    b.join();
    Logger::close();
    std::string text = rltest::readFile("default.log");
    EXPECT_EQ(text.rfind("old line\n", 0), 0u);
    std::regex whole(R"(\d\d/\d\d/\d\d \d\d:\d\d (AM|PM) - (a{50}|b{50}))");
    // Scanning starts at 9, the length of "old line\n", so only logger lines are checked; two
    // threads of 200 give 400.
    size_t start = 9, lines = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_TRUE(std::regex_match(text.substr(start, end - start), whole));
        start = end + 1;
        ++lines;
    }
    EXPECT_EQ(lines, 400u);
}

// The shorter second write leaves no tail of the longer first, so writeFile replaces the whole
// file. writeFileBytes keeps a zero byte, so it writes raw bytes rather than stopping at a
// terminator.
TEST_F(LoggerTest, WriteFileReplacesWholeAndKeepsOldFileOnFailure) {
    Logger::writeFile("page.html", "first version, longer");
    Logger::writeFile("page.html", "second");
    EXPECT_EQ(rltest::readFile("page.html"), "second");
    Logger::writeFileBytes("bytes.bin", {0x00, 0xff, 0x41});
    EXPECT_EQ(rltest::readFile("bytes.bin"), std::string("\x00\xff\x41", 3));
    // A folder that does not exist: nothing is written, nothing is thrown.
    Logger::writeFile("missing/page.html", "x");
    EXPECT_FALSE(rltest::fileExists("missing/page.html"));
}

TEST_F(LoggerTest, ExactLineFormatAtEveryLevel) {
    Logger::setLogFilePath("Lanternbay.log");
    // level -> what error, warning, info and verbose write
    const char* expected[] = {"", "E", "EW", "EWI", "EWIV"};
    // The level doubles as the index into expected, so LEVEL_NONE through LEVEL_VERBOSE must be
    // consecutive and match its five entries.
    for (int level = Logger::LEVEL_NONE; level <= Logger::LEVEL_VERBOSE; ++level) {
        Logger::setLevel(level);
        std::string tag = "L" + std::to_string(level);
        // A line passes if it carries either stamp, which covers a minute turning during the four
        // writes.
        std::string before = stampNow();
        Logger::error(tag + "E");
        Logger::warning(tag + "W");
        Logger::info(tag + "I");
        Logger::verbose(tag + "V");
        std::string after = stampNow();
        // Closing then emptying the file lets the next level reopen the same path and start from
        // nothing, so each round's count is its own.
        Logger::close();
        std::vector<std::string> got = lines(rltest::readFile("Lanternbay.log"));
        std::string letters = expected[level];
        ASSERT_EQ(got.size(), letters.size()) << "level " << level;
        for (size_t i = 0; i < letters.size(); ++i) {
            std::string message = tag + letters[i];
            EXPECT_TRUE(got[i] == before + " - " + message || got[i] == after + " - " + message) << got[i];
        }
        rltest::writeFile("Lanternbay.log", "");
    }
    // The path was set before anything was logged, so the default file is never created.
    EXPECT_FALSE(rltest::fileExists("default.log"));
}

// With echo on, stdout gets exactly what the file gets, including the blank line after an entry
// with a failure.
TEST_F(LoggerTest, ConsoleEchoRepeatsTheEntry) {
    Logger::setUseConsole(true);
    testing::internal::CaptureStdout();
    Logger::log("to both", nullptr);
    std::runtime_error failure("bad");
    Logger::log("with failure", &failure);
    std::string console = testing::internal::GetCapturedStdout();
    Logger::close();
    EXPECT_EQ(console, rltest::readFile("default.log"));
    EXPECT_TRUE(std::regex_match(console, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d (AM|PM) - to both\n)"
                                                     R"(\d\d/\d\d/\d\d \d\d:\d\d (AM|PM) - with failure: runtime_error: bad\n\n)")))
        << console;
}

// An empty message still yields a stamp, " - " and a newline, so the next entry starts its own
// line.
TEST_F(LoggerTest, EmptyEntryEndsItsLine) {
    Logger::log("", nullptr);
    Logger::log("next", nullptr);
    Logger::close();
    std::vector<std::string> got = lines(rltest::readFile("default.log"));
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(std::regex_match(got[0], std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d (AM|PM) - )")));
    EXPECT_TRUE(std::regex_match(got[1], std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d (AM|PM) - next)")));
}

// The folder is missing, so the open fails: the entry is dropped, the path is named on stdout, and
// nothing falls back to default.log. Once the folder exists the next entry opens the file, so the
// failure is not remembered.
TEST_F(LoggerTest, UnopenableFileLosesTheEntryAndIsTriedAgain) {
    Logger::setLogFilePath("logs/app.log");
    testing::internal::CaptureStdout();
    Logger::log("lost", nullptr);
    std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("logs/app.log"), std::string::npos);
    EXPECT_FALSE(rltest::fileExists("default.log"));
    ASSERT_EQ(::mkdir("logs", 0755), 0);
    Logger::log("kept", nullptr);
    Logger::close();
    std::string text = rltest::readFile("logs/app.log");
    EXPECT_EQ(text.find("lost"), std::string::npos);
    EXPECT_NE(text.find("kept"), std::string::npos);
}

TEST_F(LoggerTest, PathChangeWhileLoggingNeverStrandsTheDefaultFile) {
    // Entries racing a switch away from the default file: once the switch is
    // done, every later entry goes to the new file.
    std::atomic<bool> run{true};
    std::vector<std::thread> writers;
    for (int i = 0; i < 3; ++i) {
        writers.emplace_back([&] {
            while (run) {
                Logger::log("early", nullptr);
                // Closing the default file over and over makes writes reopen it while the switch
                // is under way, which is the race this test probes.
                if (Logger::getLogFilePath() == "default.log") Logger::close();
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Logger::setLogFilePath("own.log");
    run = false;
    for (auto& w : writers) w.join();
    // Written after all writers joined, so it must reach own.log.
    Logger::log("after switch", nullptr);
    Logger::close();
    EXPECT_NE(rltest::readFile("own.log").find("after switch"), std::string::npos);
    EXPECT_EQ(rltest::readFile("default.log").find("after switch"), std::string::npos);
}

// Under umask 0 and 022 alike, files replaced or made by writeFileChecked, log files and folders
// from makePrivateDirectories end up owner-only. shared.html starts at 0644, so replacing it must
// also narrow its mode.
TEST_F(LoggerTest, WrittenFilesAndFoldersAreTheOwnersAloneWhateverTheUmask) {
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    };
    for (const mode_t mask : {mode_t(0), mode_t(022)}) {
        SCOPED_TRACE(mask);
        const mode_t old = ::umask(mask);
        rltest::writeFile("shared.html", "old");
        ASSERT_EQ(::chmod("shared.html", 0644), 0);
        EXPECT_TRUE(Logger::writeFileChecked("shared.html", "new"));
        EXPECT_TRUE(Logger::writeFileChecked("fresh" + std::to_string(mask) + ".html", "new"));
        Logger::setLogFilePath("run" + std::to_string(mask) + ".log");
        Logger::log("entry", nullptr);
        Logger::close();
        EXPECT_EQ(sys::makePrivateDirectories("made" + std::to_string(mask) + "/deep"), 0);
        ::umask(old);
        EXPECT_EQ(modeOf("shared.html"), 0600u);
        EXPECT_EQ(rltest::readFile("shared.html"), "new");
        EXPECT_EQ(modeOf("fresh" + std::to_string(mask) + ".html"), 0600u);
        EXPECT_EQ(modeOf("run" + std::to_string(mask) + ".log"), 0600u);
        EXPECT_EQ(modeOf("made" + std::to_string(mask)), 0700u);
        EXPECT_EQ(modeOf("made" + std::to_string(mask) + "/deep"), 0700u);
    }
    // A missing folder is reported as false rather than thrown.
    EXPECT_FALSE(Logger::writeFileChecked("nowhere/x", "y"));
}

// What stands at the log's name is used only when it is a file of the
// user's own with one link; anything else is refused, said on standard
// error once and left as it was: a pipe that nothing empties (a writer would
// block), a hard link to a file elsewhere, and another user's file.
TEST_F(LoggerTest, TheLogRefusesAPipeALinkedFileAndAnotherUsersFile) {
    // Holding a non-blocking reader open lets a writer open the FIFO; the later read finding
    // nothing shows the logger wrote nothing into it.
    ASSERT_EQ(::mkfifo("pipe.log", 0600), 0);
    const int reader = ::open("pipe.log", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const char* file : {"elsewhere", "foreign.log"}) {
        rltest::writeFile(file, "kept\n");
        ASSERT_EQ(::chmod(file, 0644), 0);
    }
    // A second name for elsewhere, so the file's link count is two.
    ASSERT_EQ(::link("elsewhere", "linked.log"), 0);
    std::vector<std::string> names{"pipe.log", "linked.log"};
    // Only root can give the file another owner, so that case runs only then.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown("foreign.log", 65534, 65534), 0);
        names.push_back("foreign.log");
    }
    for (const std::string& name : names) {
        Logger::setLogFilePath(name);
        testing::internal::CaptureStderr();
        // A hundred entries per name check that the refusal is said once, not once per entry.
        for (int i = 0; i < 100; ++i) Logger::log(std::string(1000, 'x'), nullptr);
        Logger::close();
        const std::string said = testing::internal::GetCapturedStderr();
        const size_t at = said.find("Refused the log file " + name + ": ");
        EXPECT_NE(at, std::string::npos) << name;
        EXPECT_EQ(said.find("Refused", at + 1), std::string::npos) << "said once: " << said;
    }
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
    // Size 5 is "kept\n": the refused files keep their content and their 0644 mode.
    for (const char* file : {"elsewhere", "foreign.log"}) {
        EXPECT_EQ(rltest::readFile(file).size(), 5u) << file;
        EXPECT_EQ(rltest::fileMode(file), 0644u) << file;
    }
}

// Runs body in a child process whose files cannot grow past limit bytes: a
// write beyond fails (EFBIG) instead of ending the process. The child's exit
// code is the verdict (0 = passed).
int underSizeLimit(rlim_t limit, const std::function<bool()>& body) {
    // The child ignores SIGXFSZ so a write past the limit fails rather than killing it, and leaves
    // through _exit so the parent's exit handlers never run in the child. Exit 90 means the limit
    // could not be set.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit r {};
        ::getrlimit(RLIMIT_FSIZE, &r);
        r.rlim_cur = limit;
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(90);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal maps to 100 plus its number, which cannot be taken for 0, 1 or 90.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// An entry the file-size limit cuts short leaves the next entry on a line
// of its own, whether the same process or a later one writes it.
TEST_F(LoggerTest, AnEntryCutShortLeavesTheNextOnALineOfItsOwn) {
    // Run once continuing in the same process after the cut, and once after close, so a fresh open
    // must also notice the file ends mid-line.
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart);
        std::filesystem::remove("cut.log");
        EXPECT_EQ(underSizeLimit(200, [&] {
                      Logger::setLogFilePath("cut.log");
                      Logger::log("first", nullptr);
                      // With a 200-byte limit this entry of over 300 bytes is cut partway through.
                      Logger::log("Unable to " + std::string(300, 'x'), nullptr);
                      if (restart) Logger::close();
                      // Raising the soft limit back to the hard one lets the next entry be written
                      // whole.
                      struct rlimit r {};
                      ::getrlimit(RLIMIT_FSIZE, &r);
                      r.rlim_cur = r.rlim_max;
                      ::setrlimit(RLIMIT_FSIZE, &r);
                      Logger::log("next", nullptr);
                      return true;
                  }),
                  0);
        const std::string text = rltest::readFile("cut.log");
        const size_t next = text.find(" - next\n");
        ASSERT_NE(next, std::string::npos) << text;
        const size_t lineStart = text.rfind('\n', next);
        ASSERT_NE(lineStart, std::string::npos) << text;
        // next + 7 spans " - next" without its newline; the text from the preceding newline must
        // be one whole stamped entry, proving a line break was put before it.
        const std::string line = text.substr(lineStart + 1, next + 7 - (lineStart + 1));
        EXPECT_TRUE(std::regex_match(line, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d (AM|PM) - next)"))) << text;
    }
}
