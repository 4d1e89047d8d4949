#pragma once
// A print queue of the process's own: a scheduler (cupsd) listening on a
// socket in a folder of its own, whose queue "Sheets", the default, takes A4
// (or Letter) and writes each job's PDF unchanged into a file there. The
// process finds it through CUPS_SERVER, which instance() sets: call it
// before anything asks for printers (from a static initialiser). The
// scheduler ends with the process that started it, however that ends.

#include <sys/types.h>

#include <string>
#include <vector>

namespace rltest {

class PrivatePrintQueue {
public:
    static PrivatePrintQueue& instance();
    PrivatePrintQueue(const PrivatePrintQueue&) = delete;
    PrivatePrintQueue& operator=(const PrivatePrintQueue&) = delete;

    // Starts the scheduler, unless it runs, and puts the queue in place
    // again (after lpadmin -x, say); "" or why not.
    std::string start();
    // Ends the scheduler.
    void stop();
    // What a tool of the printing system (lpstat, lpadmin, cupsreject, ...)
    // wrote, errors included, in its untranslated words.
    std::string run(const std::string& tool, const std::vector<std::string>& args);

    // Where the queue writes each job, over the one before.
    std::string output() const { return m_folder + "/sheets.pdf"; }
    // The scheduler's line for each job: its name, sheets, paper.
    std::string pageLog() const { return m_folder + "/log/page_log"; }

private:
    PrivatePrintQueue();
    ~PrivatePrintQueue();
    std::string socket() const { return m_folder + "/cups.sock"; }
    std::string toolOutput() const { return m_folder + "/tool_output"; }
    bool daemonRuns();
    std::string startDaemon();
    // Waits for the child to end, ending it after the usual limit.
    static void reap(pid_t pid);

    std::string m_folder;
    pid_t m_daemon = -1;
};

}  // namespace rltest
