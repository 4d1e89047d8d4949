// roamledger-retrieve as a user runs it: a prepared folder, imitation sites,
// and the files it leaves behind.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <string>
#include <thread>

#include "tests/support/ImitationWeb.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/Wait.h"

namespace {

using namespace rltest;

// Outcome of one run: status is the program's exit code when it exited normally and -1 when the
// wait status says otherwise; output is its standard output and standard error together, read back
// from a file.
struct RunResult {
    int status = -1;
    std::string output;
};

// Runs a program with arguments (no blanks inside them) from the test
// folder, with its output collected.
RunResult run(const std::string& program, const std::string& arguments, const TempWorkDir& dir,
              const std::string& output = "run-output.txt") {
    // Each run writes to its own file in the temporary folder, so two runs at once must be given
    // different names, as the concurrent test does with first.txt and second.txt.
    const std::string out = dir.file(output);
    // The command is plain concatenation handed to the shell, so a blank inside an argument would
    // split it in two; "> file 2>&1" sends both streams to the same file in order.
    const std::string command = program + " " + arguments + " > " + out + " 2>&1";
    // std::system answers a wait status, not an exit code: WIFEXITED and WEXITSTATUS decode it,
    // and a run ended by a signal yields -1 here.
    const int raw = std::system(command.c_str());
    RunResult r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.output = readFile(out);
    return r;
}

// The five files a completed run leaves in the folder, whether or not any account was retrieved.
const char* const PAGES[] = {"Roamledger.html", "Roamledger-Summary.html", "Roamledger-Interstitial.html",
                             "Roamledger.css", "Roamledger.js"};

// ImitationWebTest supplies site(); each test gets a fresh temporary folder through dir, and the
// tool's folder is "install" inside it.
class RetrieveToolTest : public ImitationWebTest {
protected:
    std::string folder() const { return dir.file("install"); }
    std::string inFolder(const std::string& name) const { return folder() + "/" + name; }
    void prepare(const std::string& settings) {
        // mkdir -p does not fail when the folder is already there. A failed ASSERT here leaves
        // only this helper, and the test goes on without its settings.
        ASSERT_EQ(std::system(("mkdir -p " + folder()).c_str()), 0);
        writeFile(inFolder("Roamledger.settings"), settings);
    }
    TempWorkDir dir;
};

TEST_F(RetrieveToolTest, RetrievesEveryAccountAndWritesPagesHistoryAndSettings) {
    // Every user but "joe" gets the 88 balance, so bob's account receives the second answer.
    site("www.aa.com")
        .on("GET", "/login", Answer::page("<form></form>"))
        .on("POST", "/account", [](const Request& r) {
            if (r.formValue("user") == "joe") return Answer::page("<p>Balance: 1,234 miles</p>");
            return Answer::page("<p>Balance: 88</p>");
        });
    // Delta rejects every login, and the run is expected to report it as an invalid login that
    // still shows the seeded 500.
    site("www.delta.com")
        .on("GET", "/login", Answer::page("<form></form>"))
        .on("POST", "/account", Answer::page("<p>Unknown member</p>"));
    // Two users with three accounts: User0 on American and Delta, User1 on American only. This
    // gives the counts in the "Retrieving 3 accounts of 2 users" line, and User1 starts with no
    // previous balance.
    prepare(
        "User0=Main User\n"
        "User0AmericanUsername=joe\n"
        "User0AmericanBalance=1000\n"
        "User0DeltaUsername=ann\n"
        "User0DeltaBalance=500\n"
        "User1=Second\n"
        "User1AmericanUsername=bob\n"
        "OptThreadPoll=20\n");

    RunResult r = run(RL_RETRIEVE_IMITATION, folder(), dir);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("Retrieving 3 accounts of 2 users"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Retrieval done"), std::string::npos) << r.output;
    for (const char* page : PAGES) EXPECT_TRUE(fileExists(inFolder(page))) << page;
    // One POST for joe and one for bob; Delta's POSTs go to the other site.
    EXPECT_EQ(site("www.aa.com").requests("POST", "/account").size(), 2u);

    const std::string results = readFile(inFolder("Roamledger.html"));
    // The balance cell shows 1,234, and the next cell shows the change from the seeded 1000: 1234
    // - 1000 = 234.
    EXPECT_NE(results.find("<td class=r>1,234</td><td class=r>234</td>"), std::string::npos) << results;
    // The failed Delta account keeps its previous balance, 500, in the message.
    EXPECT_NE(results.find("Invalid login (500)"), std::string::npos);
    EXPECT_NE(readFile(inFolder("Roamledger-Summary.html")).find("<td class=r>1,234</td>"), std::string::npos);

    // The seeded previous balances, then the changed and the new balance.
    const std::string history = readFile(inFolder("Roamledger.history"));
    // Each history line reads as user index, site code, a middle field and the balance. The seeded
    // 1000 and the new 1234 both appear for user 0.
    EXPECT_NE(history.find("0 AA "), std::string::npos) << history;
    EXPECT_NE(history.find(" 1000\n"), std::string::npos) << history;
    EXPECT_NE(history.find(" 1234\n"), std::string::npos) << history;
    // User 1 had no previous balance, so its 88 is its first point.
    EXPECT_NE(history.find("1 AA "), std::string::npos) << history;

    const std::string settings = readFile(inFolder("Roamledger.settings"));
    // The settings are rewritten with the retrieved balances. The Delta balance stays 500 because
    // its login failed, and a last-run date is added.
    EXPECT_NE(settings.find("User0AmericanBalance=1234"), std::string::npos) << settings;
    EXPECT_NE(settings.find("User1AmericanBalance=88"), std::string::npos) << settings;
    EXPECT_NE(settings.find("User0DeltaBalance=500"), std::string::npos) << settings;
    EXPECT_NE(settings.find("StatLastRunDate="), std::string::npos);

    // A second run finds the balances of the first as the previous ones.
    RunResult again = run(RL_RETRIEVE_IMITATION, folder(), dir);
    // Now the previous balance is 1234, the same as the new one, so the change cell is empty.
    ASSERT_EQ(again.status, 0) << again.output;
    EXPECT_NE(readFile(inFolder("Roamledger.html")).find("<td class=r>1,234</td><td></td>"), std::string::npos);
}

// Two runs on one folder: the second refuses, and each balance the first
// records is one point of the history.
TEST_F(RetrieveToolTest, TwoRetrievalsStartedAtOnceRecordEachPointOnce) {
    // A gate shared with the imitation site's handler: open is guarded by lock, and opened wakes
    // every handler waiting on it.
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    auto openGate = [&] {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        opened.notify_all();
    };
    // The balance is held back until the runs overlap, whatever the order
    // they start in.
    site("www.aa.com")
        .on("GET", "/login", Answer::page("<form></form>"))
        .on("POST", "/account", [&](const Request&) {
            // Each POST blocks inside the imitation site until the gate opens; wait releases the
            // lock while blocked and rechecks open on each wake-up.
            std::unique_lock<std::mutex> guard(lock);
            opened.wait(guard, [&] { return open; });
            return Answer::page("<p>Balance: 1,234 miles</p>");
        });
    prepare("User0=Main User\nUser0AmericanUsername=joe\nUser0AmericanBalance=1000\nOptThreadPoll=20\n");

    // Each thread writes only its own slot, and both are read only after the joins.
    RunResult runs[2];
    std::atomic<int> ended{0};
    std::thread first([&] {
        runs[0] = run(RL_RETRIEVE_IMITATION, folder(), dir, "first.txt");
        ++ended;
    });
    std::thread second([&] {
        runs[1] = run(RL_RETRIEVE_IMITATION, folder(), dir, "second.txt");
        ++ended;
    });
    // The gate opens once one run has ended (the refused run ends without posting) or both have
    // posted. WAIT_MS bounds the wait, and the gate is opened afterwards in any case, so no
    // handler stays blocked and the joins can return.
    waitFor([&] { return ended > 0 || site("www.aa.com").requests("POST", "/account").size() >= 2; }, WAIT_MS);
    openGate();
    first.join();
    second.join();

    // Exit status 4 marks the refused run. If neither run got 4, refused falls on runs[1] and the
    // next check reports it.
    const RunResult& refused = runs[0].status == 4 ? runs[0] : runs[1];
    const RunResult& retrieved = runs[0].status == 4 ? runs[1] : runs[0];
    EXPECT_EQ(refused.status, 4) << refused.output;
    // The holder's name is a courtesy it writes once it holds the folder: a
    // run refused in between names "Another program".
    EXPECT_NE(refused.output.find(" is already open on folder " + folder() + "; nothing was retrieved or changed"),
              std::string::npos)
        << refused.output;
    EXPECT_EQ(retrieved.status, 0) << retrieved.output;
    const std::string history = readFile(inFolder("Roamledger.history"));
    // Counts every occurrence by restarting the search one character past the last match.
    auto count = [&history](const std::string& part) {
        size_t n = 0;
        for (size_t at = history.find(part); at != std::string::npos; at = history.find(part, at + 1)) ++n;
        return n;
    };
    // The seed and the new balance each appear once, so the refused run added no point of its own.
    EXPECT_EQ(count(" 1000\n"), 1u) << history;
    EXPECT_EQ(count(" 1234\n"), 1u) << history;
}

// Under a file-size limit one of the two files cannot be written: a long
// history cannot grow while the short settings can, or the settings cannot
// be written while a short history can. The run names what it could not
// save; the next run, finding the same balance, leaves the point recorded
// once.
TEST_F(RetrieveToolTest, HistoryAndSettingsStayInStepWhicheverWriteFails) {
    // Every run finds the balance 1,234, so a successful rewrite always adds the same point.
    site("www.aa.com")
        .on("GET", "/login", Answer::page("<form></form>"))
        .on("POST", "/account", Answer::page("<p>Balance: 1,234 miles</p>"));
    // Each filler line is 21 bytes, so the loop stops at 48 lines, 1008 bytes. The appended
    // 24-byte seed line makes 1032 bytes, already past the 1024-byte limit, so any rewrite of this
    // history fails.
    std::string longHistory;
    while (longHistory.size() < 1000) longHistory += "0 DL 1000000000000 5\n";
    std::string longSettings;
    // Lines for users 1 to 9 take 11 bytes, 10 to 99 take 12, and 100 onward take 13. The loop
    // stops after user 101 at 1205 bytes, so settings holding them cannot be rewritten under the
    // limit, while the short history of that case can.
    for (int user = 1; longSettings.size() < 1200; ++user) longSettings += "User" + std::to_string(user) + "=User\n";
    const struct {
        const char* failing;
        std::string history;
        std::string settings;
    } cases[] = {
        {"Roamledger.history", longHistory + "0 AA 1000000000000 1000\n", ""},
        {"Roamledger.settings", "0 AA 1000000000000 1000\n", longSettings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        // Each case starts from an empty folder, so files of the previous case do not carry over.
        ASSERT_EQ(std::system(("rm -rf " + folder()).c_str()), 0);
        prepare("User0=Main User\nUser0AmericanUsername=joe\nUser0AmericanBalance=1000\nOptThreadPoll=20\n" +
                c.settings);
        // Written by the test itself, with no size limit in force.
        writeFile(inFolder("Roamledger.history"), c.history);
        // 2 blocks of 512 bytes; a write past them fails (EFBIG) instead of ending the run.
        const std::string limited = "\"trap '' XFSZ; ulimit -f 2; exec " + std::string(RL_RETRIEVE_IMITATION) + " " +
                                    folder() + "\"";
        RunResult failed = run("sh -c", limited, dir);
        // Status 1 is the run that could not save one of its files.
        EXPECT_EQ(failed.status, 1) << failed.output;
        // The dots in the file name are escaped so they match only a dot. An optional path without
        // blanks may precede the name.
        const std::regex named("Could not save (\\S*/)?" + std::regex_replace(c.failing, std::regex("\\."), "\\.") + "\n");
        EXPECT_TRUE(std::regex_search(failed.output, named)) << failed.output;
        // A failed save ends the run before it reports the pages written.
        EXPECT_EQ(failed.output.find("Pages written to"), std::string::npos) << failed.output;

        // Without the limit the next run saves both files. However the failed run left them, the
        // 1234 point must end up in the history exactly once, and the balance must be in the
        // settings.
        RunResult again = run(RL_RETRIEVE_IMITATION, folder(), dir);
        ASSERT_EQ(again.status, 0) << again.output;
        const std::string history = readFile(inFolder("Roamledger.history"));
        size_t points = 0;
        for (size_t at = history.find(" 1234\n"); at != std::string::npos; at = history.find(" 1234\n", at + 1)) {
            ++points;
        }
        EXPECT_EQ(points, 1u) << history;
        EXPECT_NE(readFile(inFolder("Roamledger.settings")).find("User0AmericanBalance=1234"), std::string::npos);
    }
}

// RL_RETRIEVE runs with a user who has no accounts: nothing is retrieved, yet every page is
// written and the summary says so.
TEST_F(RetrieveToolTest, SettingsWithoutAccountsStillWriteThePages) {
    prepare("User0=Main User\n");
    RunResult r = run(RL_RETRIEVE, folder(), dir);
    ASSERT_EQ(r.status, 0) << r.output;
    for (const char* page : PAGES) EXPECT_TRUE(fileExists(inFolder(page))) << page;
    EXPECT_NE(readFile(inFolder("Roamledger-Summary.html")).find("No users and/or accounts"), std::string::npos);
}

// Writes of a run that was killed leave temporary files; the next run
// removes them, and only them.
TEST_F(RetrieveToolTest, StartRemovesTheTemporaryFilesOfAKilledRun) {
    prepare("User0=Main User\n");
    // The child exits at once and is reaped, which gives a process id whose process has ended.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // Temporary names take the form target name, ".tmp", process id, "-", number.
    const std::string gone = ".tmp" + std::to_string(child) + "-";
    const std::string alive = ".tmp" + std::to_string(::getpid()) + "-";
    // Files of the ended process with numeric suffixes, which the start of the next run removes.
    const std::string removed[] = {"Roamledger.html" + gone + "0", "Roamledger-Summary.html" + gone + "1",
                                   "Roamledger.history" + gone + "2", "Roamledger-Popup.html" + gone + "3"};
    // Files that must survive: one with this live process's id, two names without the pattern, and
    // one with the ended id but a suffix that is not a number.
    const std::string kept[] = {"Roamledger.html" + alive + "0", "notes.tmp", "Roamledger.html.tmp",
                                "Roamledger.html" + gone + "x"};
    for (const auto& name : removed) writeFile(inFolder(name), "partial");
    for (const auto& name : kept) writeFile(inFolder(name), "someone else's");

    RunResult r = run(RL_RETRIEVE, folder(), dir);
    ASSERT_EQ(r.status, 0) << r.output;
    for (const auto& name : removed) EXPECT_FALSE(fileExists(inFolder(name))) << name;
    // The kept files must still hold exactly what the test wrote.
    for (const auto& name : kept) EXPECT_EQ(readFile(inFolder(name)), "someone else's") << name;
}

TEST_F(RetrieveToolTest, UnusableCommandLineFolderOrSettingsFailClearly) {
    // With no argument the run ends with status 2 and the usage line.
    RunResult noArgs = run(RL_RETRIEVE, "", dir);
    EXPECT_EQ(noArgs.status, 2);
    EXPECT_NE(noArgs.output.find("usage: roamledger-retrieve FOLDER"), std::string::npos);

    // A folder that does not exist also gives status 2, naming the folder.
    RunResult noFolder = run(RL_RETRIEVE, dir.file("nowhere"), dir);
    EXPECT_EQ(noFolder.status, 2);
    EXPECT_NE(noFolder.output.find("Cannot use folder " + dir.file("nowhere")), std::string::npos)
        << noFolder.output;

    // A folder without settings gives status 3 and creates neither the settings nor any page.
    ASSERT_EQ(std::system(("mkdir -p " + folder()).c_str()), 0);
    RunResult noSettings = run(RL_RETRIEVE, folder(), dir);
    EXPECT_EQ(noSettings.status, 3);
    EXPECT_NE(noSettings.output.find("Cannot use settings Roamledger.settings"), std::string::npos)
        << noSettings.output;
    EXPECT_FALSE(fileExists(inFolder("Roamledger.settings")));
    EXPECT_FALSE(fileExists(inFolder("Roamledger.html")));

    writeFile(inFolder("Roamledger.settings"), "User0=Broken \\u12\n");
    RunResult broken = run(RL_RETRIEVE, folder(), dir);
    EXPECT_EQ(broken.status, 3) << broken.output;
    EXPECT_EQ(readFile(inFolder("Roamledger.settings")), "User0=Broken \\u12\n");
}

}  // namespace
