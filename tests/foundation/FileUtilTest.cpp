/*
 * Checks FileUtil's copy, read, existence, delete, clean and move operations against real files in
 * a temporary working directory. The Logger is pointed at test.log at verbose level, so each test
 * can check exactly which lines were written and which were not. The fixture reads the log through
 * log() or entries(), and both close the Logger before reading. Checks that need permissions to be
 * enforced run in a forked child through runUnprivileged, which reports its result as the child's
 * exit code.
 */
#include "foundation/FileUtil.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/Logger.h"
#include "tests/support/TempWorkDir.h"

using foundation::FileUtil;
using foundation::Logger;
namespace fs = std::filesystem;

namespace {

class FileUtilTest : public ::testing::Test {
protected:
    // Closing first drops any log file a previous test left open before the path, level and
    // console setting are set for this test.
    void SetUp() override {
        Logger::close();
        Logger::setLogFilePath("test.log");
        Logger::setLevel(Logger::LEVEL_VERBOSE);
        Logger::setUseConsole(false);
    }
    void TearDown() override { Logger::close(); }
    // Closing before reading lets the file be read while the test is still running. Tests that
    // call this twice see every entry since SetUp, so counts made later include earlier calls.
    std::string log() {
        Logger::close();
        return rltest::readFile("test.log");
    }
    // The log's entries without their time stamps.
    std::vector<std::string> entries() {
        std::vector<std::string> lines;
        std::istringstream in(log());
        // Keeps only what follows the first " - ", which separates the time stamp from the
        // message.
        for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find(" - ") + 3));
        return lines;
    }
    // Searching again from pos + 1 counts overlapping matches, so "aa" occurs twice in "aaa".
    static int count(const std::string& text, const std::string& part) {
        int n = 0;
        for (auto pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
        return n;
    }
    rltest::TempWorkDir dir;
};

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
// bits, so a private regular file compares equal to 0600.
mode_t modeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// Runs body in a child process without root's right to ignore permissions;
// the child's exit code is the test's verdict (0 = passed).
int runUnprivileged(const std::string& folder, const std::function<int()>& body) {
    ::chmod(folder.c_str(), 0777);
    pid_t pid = ::fork();
    if (pid == 0) {
        // setgid must come before setuid, because a process that has given up root can no longer
        // change its group. Exit code 90 reports that the drop to 65534 failed.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(90);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A normal exit returns the body's own code. A child killed by a signal gives 100 plus the
    // signal number, so SIGSEGV (11) yields 111 and cannot be mistaken for a failed check.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

}  // namespace

// Writing i * 7 as a char for 200000 steps runs through every byte value many times. The
// destination starts longer and readable by others, so the check catches leftover bytes as well as
// a mode that was kept.
TEST_F(FileUtilTest, CopyReplacesTheDestinationWithEveryByte) {
    std::string data;
    for (int i = 0; i < 200000; ++i) data += static_cast<char>(i * 7);
    rltest::writeFile("from.bin", data);
    rltest::writeFile("to.bin", "old and longer than nothing");
    ::chmod("to.bin", 0644);
    FileUtil::copyFile("from.bin", "to.bin");
    EXPECT_EQ(rltest::readFile("to.bin"), data);
    EXPECT_EQ(modeOf("to.bin"), 0600u) << "a copy over a file others could read is the owner's alone";
    EXPECT_EQ(rltest::readFile("from.bin"), data);

    ::chmod("from.bin", 0600);
    FileUtil::copyFile("from.bin", "fresh.bin");
    EXPECT_EQ(rltest::readFile("fresh.bin"), data);
    EXPECT_EQ(modeOf("fresh.bin"), 0600u) << "a new copy is as private as its source";

    rltest::writeFile("empty", "");
    FileUtil::copyFile("empty", "to.bin");
    EXPECT_EQ(rltest::readFile("to.bin"), "");
    // Nothing but the files themselves is left in the folder.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) entries += e.path().filename() != "test.log";
    // The four entries are from.bin, to.bin, fresh.bin and empty, so any temporary file the copies
    // leave behind would raise the count.
    EXPECT_EQ(entries, 4);
}

TEST_F(FileUtilTest, CopyOntoItselfDoesNothingAndSaysSo) {
    rltest::writeFile("settings", "precious");
    ASSERT_EQ(::link("settings", "hardlink"), 0);
    ASSERT_EQ(::symlink("settings", "softlink"), 0);
    // Each name reaches the same file in a different way: the same spelling, another spelling, a
    // hard link and a symbolic link. Every one must be refused with "same file" while the contents
    // stay intact.
    for (const char* to : {"settings", "./settings", "hardlink", "softlink"}) {
        try {
            FileUtil::copyFile("settings", to);
            ADD_FAILURE() << "copy onto " << to << " was taken for a copy";
        } catch (const FileUtil::IOException& e) {
            EXPECT_NE(std::string(e.what()).find("same file"), std::string::npos) << e.what();
        }
        EXPECT_EQ(rltest::readFile("settings"), "precious") << to;
    }
}

// The cases are a missing source, a folder as source, a destination whose parent is missing, and a
// folder as destination. Every one must throw, change nothing, and write nothing to the log.
TEST_F(FileUtilTest, CopyFailuresReachTheCallerAndLeaveTheDestination) {
    rltest::writeFile("to.txt", "keep me");
    EXPECT_THROW(FileUtil::copyFile("missing.txt", "to.txt"), FileUtil::IOException);
    EXPECT_EQ(rltest::readFile("to.txt"), "keep me");
    fs::create_directory("folder");
    EXPECT_THROW(FileUtil::copyFile("folder", "to.txt"), FileUtil::IOException);
    EXPECT_THROW(FileUtil::copyFile("to.txt", "no/such/folder/x.txt"), FileUtil::IOException);
    EXPECT_THROW(FileUtil::copyFile("to.txt", "folder"), FileUtil::IOException);
    EXPECT_EQ(rltest::readFile("to.txt"), "keep me");
    EXPECT_TRUE(fs::is_empty("folder"));
    EXPECT_EQ(log(), "") << "copy failures are the caller's to report";
}

// The link itself must survive as a link, while its target takes the new contents.
TEST_F(FileUtilTest, CopyWritesThroughALinkedDestination) {
    rltest::writeFile("real.txt", "old");
    ASSERT_EQ(::symlink("real.txt", "link.txt"), 0);
    rltest::writeFile("new.txt", "new");
    FileUtil::copyFile("new.txt", "link.txt");
    EXPECT_TRUE(fs::is_symlink("link.txt"));
    EXPECT_EQ(rltest::readFile("real.txt"), "new");
}

TEST_F(FileUtilTest, ReadGivesTheFileOrAnEmptyTextAndOneErrorLine) {
    std::string big(200000, 'x');
    // The two UTF-8 bytes at the end check that non-ASCII data past a large buffer comes back
    // unchanged.
    big += "\xC3\xA9nd";
    rltest::writeFile("big.txt", big);
    EXPECT_EQ(FileUtil::readFileIntoString("big.txt"), big);
    EXPECT_EQ(log(), "");

    EXPECT_EQ(FileUtil::readFileIntoString("missing.txt"), "");
    fs::create_directory("adir");
    EXPECT_EQ(FileUtil::readFileIntoString("adir"), "");
    std::string text = log();
    EXPECT_EQ(count(text, "Unable to read from file missing.txt"), 1) << text;
    EXPECT_EQ(count(text, "Unable to read from file adir"), 1) << text;
    // Exactly two failure lines in all means each failed read logs once and nothing more.
    EXPECT_EQ(count(text, " - Unable to"), 2) << text;

    // The throwing form returns the same text on success and throws instead of logging on failure.
    EXPECT_EQ(FileUtil::readFileIntoStringWithThrow("big.txt"), big);
    EXPECT_THROW(FileUtil::readFileIntoStringWithThrow("missing.txt"), FileUtil::IOException);
}

TEST_F(FileUtilTest, ExistenceFollowsLinks) {
    rltest::writeFile("a.txt", "");
    fs::create_directory("d");
    ASSERT_EQ(::symlink("nowhere", "dangling"), 0);
    EXPECT_TRUE(FileUtil::doesFileExist("a.txt"));
    EXPECT_TRUE(FileUtil::doesFileExist("d"));
    EXPECT_FALSE(FileUtil::doesFileExist("missing"));
    // A dangling link counts as missing, which shows that the check looks at the link's target.
    EXPECT_FALSE(FileUtil::doesFileExist("dangling"));
}

TEST_F(FileUtilTest, ForceDeleteRemovesFilesTreesAndLinksButNeverFollowsALink) {
    EXPECT_NO_THROW(FileUtil::forceDelete("missing"));

    rltest::writeFile("file.txt", "x");
    FileUtil::forceDelete("file.txt");
    EXPECT_FALSE(rltest::fileExists("file.txt"));

    fs::create_directories("tree/a/b");
    rltest::writeFile("tree/a/b/deep.txt", "x");
    rltest::writeFile("tree/top.txt", "x");
    FileUtil::forceDelete("tree");
    EXPECT_FALSE(rltest::fileExists("tree"));

    fs::create_directories("kept/inner");
    rltest::writeFile("kept/inner/data.txt", "must survive");
    rltest::writeFile("kept/file.txt", "must survive");
    ASSERT_EQ(::symlink("kept", "dirlink"), 0);
    ASSERT_EQ(::symlink("kept/file.txt", "filelink"), 0);
    ASSERT_EQ(::symlink("nowhere", "dangling"), 0);
    fs::create_directory("holder");
    ASSERT_EQ(::symlink("../kept", "holder/inside"), 0);
    // Each of these is a link, or a folder that holds only a link, into kept. Only the links may
    // go, and the files under kept must survive.
    FileUtil::forceDelete("dirlink");
    FileUtil::forceDelete("filelink");
    FileUtil::forceDelete("dangling");
    FileUtil::forceDelete("holder");
    for (const char* gone : {"dirlink", "filelink", "dangling", "holder"}) EXPECT_FALSE(rltest::fileExists(gone)) << gone;
    EXPECT_EQ(rltest::readFile("kept/inner/data.txt"), "must survive");
    EXPECT_EQ(rltest::readFile("kept/file.txt"), "must survive");

    ASSERT_EQ(::symlink("kept", "dirlink2"), 0);
    // deleteDirectory given a link to a folder must also remove just the link.
    FileUtil::deleteDirectory("dirlink2");
    EXPECT_FALSE(rltest::fileExists("dirlink2"));
    EXPECT_TRUE(rltest::fileExists("kept/inner/data.txt"));
}

TEST_F(FileUtilTest, DirectoryOperationsOnMissingAndWrongPaths) {
    // A missing folder is silently fine for deleteDirectory, while cleanDirectory rejects it with
    // an exact message.
    EXPECT_NO_THROW(FileUtil::deleteDirectory("missing"));
    try {
        FileUtil::cleanDirectory("missing");
        ADD_FAILURE() << "no failure";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "missing does not exist");
    }
    rltest::writeFile("plain.txt", "x");
    try {
        FileUtil::cleanDirectory("plain.txt");
        ADD_FAILURE() << "no failure";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "plain.txt is not a directory");
    }
    fs::create_directories("full/sub");
    rltest::writeFile("full/sub/x", "x");
    rltest::writeFile("full/y", "y");
    FileUtil::cleanDirectory("full");
    EXPECT_TRUE(fs::is_directory("full"));
    EXPECT_TRUE(fs::is_empty("full"));

    // deleteDirAndFiles accepts a missing path, a tree and a plain file alike, and logs nothing
    // when it succeeds.
    FileUtil::deleteDirAndFiles("missing");
    FileUtil::deleteDirAndFiles("full");
    FileUtil::deleteDirAndFiles("plain.txt");
    EXPECT_FALSE(rltest::fileExists("full"));
    EXPECT_FALSE(rltest::fileExists("plain.txt"));
    EXPECT_EQ(log(), "");
}

TEST_F(FileUtilTest, CleanDirectoryGoesOnPastALockedEntryAndRaisesItLast) {
    std::string root = dir.path();
    // The child creates everything itself after the drop to 65534, so the 0555 folder really
    // refuses the deletion of held.txt. Each nonzero return names the check that failed.
    int verdict = runUnprivileged(root, [&]() -> int {
        std::string d = root + "/work";
        if (::mkdir(d.c_str(), 0777) != 0 || ::mkdir((d + "/locked").c_str(), 0777) != 0) return 2;
        rltest::writeFile(d + "/a.txt", "a");
        rltest::writeFile(d + "/locked/held.txt", "held");
        rltest::writeFile(d + "/z.txt", "z");
        ::chmod((d + "/locked").c_str(), 0555);
        std::string message;
        try {
            FileUtil::cleanDirectory(d);
            return 3;
        } catch (const FileUtil::IOException& e) {
            message = e.what();
        }
        if (message != "Unable to delete file: " + d + "/locked/held.txt") return 4;
        if (rltest::fileExists(d + "/a.txt") || rltest::fileExists(d + "/z.txt")) return 5;
        if (!rltest::fileExists(d + "/locked/held.txt")) return 6;

        // The quiet form logs the failure instead.
        Logger::close();
        Logger::setLogFilePath(root + "/child.log");
        // deleteDirAndFiles must log both the failed top-level delete and the file that caused it,
        // rather than throw.
        FileUtil::deleteDirAndFiles(d);
        Logger::close();
        std::string text = rltest::readFile(root + "/child.log");
        if (text.find("Unable to delete: " + d) == std::string::npos) return 7;
        if (text.find("Unable to delete file: " + d + "/locked/held.txt") == std::string::npos) return 8;

        // A file that cannot be replaced stays as it was, and so does the
        // new one; the move says so.
        rltest::writeFile(root + "/src.txt", "new");
        // Return code 9 covers three checks: the move reported success, the locked file changed,
        // or the source file changed.
        if (FileUtil::overwriteFiles(root + "/src.txt", d + "/locked/held.txt")) return 9;
        Logger::close();
        text = rltest::readFile(root + "/child.log");
        if (rltest::readFile(d + "/locked/held.txt") != "held") return 9;
        if (rltest::readFile(root + "/src.txt") != "new") return 9;
        if (text.find(" - Not moved: " + root + "/src.txt to " + d + "/locked/held.txt\n") == std::string::npos) {
            return 10;
        }
        ::chmod((d + "/locked").c_str(), 0777);
        return 0;
    });
    EXPECT_EQ(verdict, 0);
}

TEST_F(FileUtilTest, OverwriteFilesMovesATreeOverAnother) {
    fs::create_directories("up/sub");
    rltest::writeFile("up/a.txt", "new a");
    rltest::writeFile("up/sub/b.txt", "new b");
    // Every missing destination folder is created and logged as "Created", each file is logged as
    // "Moved", and the source keeps its folders but loses its files.
    EXPECT_TRUE(FileUtil::overwriteFiles("up", "install"));
    EXPECT_EQ(rltest::readFile("install/a.txt"), "new a");
    EXPECT_EQ(rltest::readFile("install/sub/b.txt"), "new b");
    EXPECT_TRUE(fs::is_directory("up/sub")) << "the source keeps its folders";
    EXPECT_FALSE(rltest::fileExists("up/a.txt"));
    EXPECT_FALSE(rltest::fileExists("up/sub/b.txt"));
    std::string text = log();
    EXPECT_EQ(count(text, "Created: install\n"), 1) << text;
    EXPECT_EQ(count(text, "Created: install/sub\n"), 1) << text;
    EXPECT_EQ(count(text, "Moved: up/a.txt to install/a.txt\n"), 1) << text;
    EXPECT_EQ(count(text, "Moved: up/sub/b.txt to install/sub/b.txt\n"), 1) << text;

    // Into an existing tree: same names replaced, others kept, no "Created".
    rltest::writeFile("up/a.txt", "newer a");
    rltest::writeFile("install/only-here.txt", "stays");
    EXPECT_TRUE(FileUtil::overwriteFiles("up", "install"));
    EXPECT_EQ(rltest::readFile("install/a.txt"), "newer a");
    EXPECT_EQ(rltest::readFile("install/sub/b.txt"), "new b");
    EXPECT_EQ(rltest::readFile("install/only-here.txt"), "stays");
    // The count is cumulative and stays at 2, which proves the second move into the existing tree
    // created nothing.
    EXPECT_EQ(count(log(), "Created: "), 2);

    // A single file, and a source that does not exist.
    rltest::writeFile("one.txt", "1");
    EXPECT_TRUE(FileUtil::overwriteFiles("one.txt", "install/a.txt"));
    EXPECT_EQ(rltest::readFile("install/a.txt"), "1");
    // A missing source counts as success and leaves no line naming it.
    EXPECT_TRUE(FileUtil::overwriteFiles("missing", "install"));
    EXPECT_EQ(count(log(), "missing"), 0);
}

TEST_F(FileUtilTest, OverwriteFilesTellsWhenAFileStayedBehind) {
    // A file where the tree needs a folder, and a folder where it has a
    // file: neither is replaced (even for root); the others still move.
    fs::create_directories("up/blocked");
    rltest::writeFile("up/blocked/x.txt", "x");
    rltest::writeFile("up/pages", "flat");
    rltest::writeFile("up/z.txt", "z");
    fs::create_directories("install/pages");
    rltest::writeFile("install/pages/index.html", "kept");
    rltest::writeFile("install/blocked", "a file in the way");
    // One conflict is enough for the move to return false, but z.txt is still moved and both sides
    // of each conflict stay untouched.
    EXPECT_FALSE(FileUtil::overwriteFiles("up", "install"));
    EXPECT_EQ(rltest::readFile("install/z.txt"), "z");
    EXPECT_EQ(rltest::readFile("install/blocked"), "a file in the way");
    EXPECT_EQ(rltest::readFile("install/pages/index.html"), "kept");
    EXPECT_TRUE(rltest::fileExists("up/blocked/x.txt"));
    EXPECT_EQ(rltest::readFile("up/pages"), "flat");
    // "Not moved" is an info line of its own; the reason follows as an
    // error, the only line of the two written at the error level.
    Logger::setLevel(Logger::LEVEL_ERROR);
    EXPECT_FALSE(FileUtil::overwriteFiles("up/pages", "install/pages"));
    std::vector<std::string> lines = entries();
    // A missing entry gives lines.size(). Two missing entries give size versus size + 1, which
    // cannot be equal, so a pair that is not in the log cannot pass the ordering checks.
    auto at = [&](const std::string& entry) { return std::find(lines.begin(), lines.end(), entry) - lines.begin(); };
    EXPECT_EQ(at("Unable to move to install/blocked: a file stands where the folder goes"),
              at("Not moved: up/blocked to install/blocked") + 1);
    EXPECT_EQ(at("Unable to move to install/pages: a folder stands where the file goes"),
              at("Not moved: up/pages to install/pages") + 1);
    EXPECT_EQ(lines.back(), "Unable to move to install/pages: a folder stands where the file goes");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Not moved: up/pages to install/pages"), 1);
}

TEST_F(FileUtilTest, AFileThatCannotBeRenamedIntoPlaceLeavesTheOldOne) {
    // A move across file systems cannot be one rename: the old file must
    // stay whole rather than be deleted first.
    std::string other;
    try {
        other = rltest::makeTempDirectory("/dev/shm/rl-fileutil-");
    } catch (const std::exception&) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    struct stat here;
    struct stat there;
    // Equal st_dev values mean both paths sit on one file system, where a rename would succeed and
    // the cross-device case would not be tested.
    if (::stat(".", &here) != 0 || ::stat(other.c_str(), &there) != 0 || here.st_dev == there.st_dev) {
        fs::remove_all(other);
        GTEST_SKIP() << "/dev/shm is on the same file system";
    }
    rltest::writeFile(other + "/a.txt", "new");
    rltest::writeFile("a.txt", "old");
    // The rename fails across devices, and the move must then report false without deleting or
    // truncating the old a.txt.
    EXPECT_FALSE(FileUtil::overwriteFiles(other + "/a.txt", "a.txt"));
    EXPECT_EQ(rltest::readFile("a.txt"), "old");
    EXPECT_EQ(rltest::readFile(other + "/a.txt"), "new");
    EXPECT_EQ(count(log(), " - Not moved: " + other + "/a.txt to a.txt\n"), 1) << log();
    EXPECT_EQ(count(log(), " - Unable to move to a.txt: "), 1) << log();
    fs::remove_all(other);
}

TEST_F(FileUtilTest, MoveLogLinesShowControlCharactersEscaped) {
    fs::create_directories("up");
    // A file name holding a newline must be logged as the two characters \n. Otherwise the name
    // would split its entry and could forge a separate log line.
    rltest::writeFile("up/a\nforged", "x");
    EXPECT_TRUE(FileUtil::overwriteFiles("up", "install"));
    EXPECT_EQ(rltest::readFile("install/a\nforged"), "x");
    EXPECT_EQ(count(log(), "Moved: up/a\\nforged to install/a\\nforged\n"), 1) << log();
}
