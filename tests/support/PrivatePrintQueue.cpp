/*
 * Runs a scheduler of the test's own in a folder under /tmp, made once by the singleton, whose
 * socket CUPS_SERVER points at. start() writes the scheduler's two configuration files and a PPD
 * for the queue "Sheets", starts cupsd only if none of ours runs, then adds the queue with lpadmin
 * and checks it with lpstat. Every tool goes through run(), which writes to the one tool_output
 * file and reads it back after the child is reaped. stop() and the destructor end the daemon with
 * SIGTERM, and reap() falls back to SIGKILL.
 */
#include "tests/support/PrivatePrintQueue.h"

#include "tests/support/Spawn.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/Wait.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace rltest {

PrivatePrintQueue& PrivatePrintQueue::instance() {
    // A function-local static: made on the first call and destroyed at exit, which stops the
    // scheduler and removes the folder.
    static PrivatePrintQueue queue;
    return queue;
}

PrivatePrintQueue::PrivatePrintQueue() {
    // Under /tmp, whatever TMPDIR says: the socket's path must stay short.
    char pattern[] = "/tmp/rl-cups-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) m_folder = pattern;
    // The scheduler drops to its own user for the job's filter.
    std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_exec);
    ::setenv("CUPS_SERVER", socket().c_str(), 1);
    // The tools' words are the test's alone.
    const int words = ::open(toolOutput().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // O_EXCL creates the file only if it is absent, with mode 0600; the descriptor is closed at
    // once because only the file's creation matters.
    if (words >= 0) ::close(words);
}

PrivatePrintQueue::~PrivatePrintQueue() {
    stop();
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::string PrivatePrintQueue::start() {
    const std::string root = m_folder;
    // These are the folders that cups-files.conf names as RequestRoot, TempDir, CacheDir, StateDir
    // and the log location.
    for (const char* sub : {"spool", "tmp", "cache", "state", "log"}) {
        std::filesystem::create_directories(root + "/" + sub);
    }
    // cupsd listens only on the folder's socket, and the Location blocks allow every client at /
    // and /admin, so lpadmin needs no sign-in.
    writeFile(root + "/cupsd.conf", "Listen " + socket() + "\nLogLevel warn\nBrowsing No\nWebInterface No\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    writeFile(root + "/cups-files.conf", "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nTempDir " + root +
              "/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nErrorLog " + root +
              "/log/error_log\nAccessLog " + root + "/log/access_log\nPageLog " + root +
              "/log/page_log\nFileDevice Yes\n");
    // The job's PDF passes unchanged to the file.
    std::string ppd = "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
                      "*LanguageEncoding: ISOLatin1\n*PCFileName: \"SHEETS.PPD\"\n*Manufacturer: \"Test\"\n"
                      "*Product: \"(Sheets)\"\n*ModelName: \"Sheets\"\n*ShortNickName: \"Sheets\"\n"
                      "*NickName: \"Sheets\"\n"
                      "*PSVersion: \"(3010.000) 0\"\n*ColorDevice: True\n*cupsVersion: 2.4\n"
                      "*cupsFilter: \"application/pdf 0 gziptoany\"\n";
    // PageSize and PageRegion get the same two choices with A4 the default: A4 is 595 by 842
    // points, Letter 612 by 792.
    for (const char* key : {"PageSize", "PageRegion"}) {
        ppd += std::string("*OpenUI *") + key + ": PickOne\n*Default" + key + ": A4\n*" + key +
               " A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*" + key +
               " Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *" + key + "\n";
    }
    // The imageable areas keep 18 points from each edge, e.g. A4's 577 = 595 - 18 and 824 = 842 -
    // 18.
    ppd += "*DefaultImageableArea: A4\n*ImageableArea A4/A4: \"18 18 577 824\"\n"
           "*ImageableArea Letter/US Letter: \"18 18 594 774\"\n*DefaultPaperDimension: A4\n"
           "*PaperDimension A4/A4: \"595 842\"\n*PaperDimension Letter/US Letter: \"612 792\"\n";
    writeFile(root + "/sheets.ppd", ppd);
    // daemonRuns() also forgets a scheduler that has ended, so one that died is started again
    // here.
    if (!daemonRuns()) {
        if (std::string failed = startDaemon(); !failed.empty()) return failed;
    }
    // The queue is set up again on every call, enabled and accepting jobs (-E).
    run("lpadmin", {"-p", "Sheets", "-v", "file://" + output(), "-P", root + "/sheets.ppd", "-E"});
    run("lpadmin", {"-d", "Sheets"});
    // If lpstat does not name the queue, the scheduler's error log says why.
    if (run("lpstat", {"-p", "Sheets"}).find("Sheets") == std::string::npos) {
        return "no queue: " + readFile(root + "/log/error_log");
    }
    return {};
}

bool PrivatePrintQueue::daemonRuns() {
    // waitpid with WNOHANG returns nonzero once the child has ended (and reaps it) or on error;
    // either way the pid is dropped.
    if (m_daemon > 0 && ::waitpid(m_daemon, nullptr, WNOHANG) != 0) m_daemon = -1;
    return m_daemon > 0;
}

std::string PrivatePrintQueue::startDaemon() {
    const std::string root = m_folder;
    Spawn daemon;
    // -f keeps cupsd in the foreground, so the spawned pid is the scheduler itself.
    daemon.argv = {"cupsd", "-f", "-c", root + "/cupsd.conf", "-s", root + "/cups-files.conf"};
    daemon.output = root + "/log/cupsd_output";
    daemon.endsWithTest = true;
    m_daemon = spawn(daemon);
    bool answers = false;
    // Polls every 20 ms for up to WAIT_MS, ending early when lpstat -r reports the scheduler
    // running or the scheduler has exited.
    waitFor([&] {
        answers = run("lpstat", {"-r"}).find("is running") != std::string::npos;
        return answers || !daemonRuns();
    }, WAIT_MS, [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    if (answers) return {};
    // Exited: its own output and error log explain; still running but silent: it is ended before
    // reporting.
    if (!daemonRuns()) {
        return "cupsd does not start (install cups: scripts/setup.sh): " + readFile(root + "/log/cupsd_output") +
               readFile(root + "/log/error_log");
    }
    stop();
    return "cupsd does not answer: " + readFile(root + "/log/error_log");
}

std::string PrivatePrintQueue::run(const std::string& tool, const std::vector<std::string>& args) {
    Spawn command;
    command.argv = {tool};
    command.argv.insert(command.argv.end(), args.begin(), args.end());
    // Its words are read, untranslated.
    command.environment = {{"LC_ALL", "C"}};
    command.output = toolOutput();
    // The output is read only after the tool has ended.
    reap(spawn(command));
    return readFile(command.output);
}

void PrivatePrintQueue::stop() {
    if (daemonRuns()) {
        ::kill(m_daemon, SIGTERM);
        reap(m_daemon);
    }
    m_daemon = -1;
}

void PrivatePrintQueue::reap(pid_t pid) {
    if (pid <= 0) return;
    if (!waitFor([pid] { return ::waitpid(pid, nullptr, WNOHANG) != 0; })) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

}  // namespace rltest
