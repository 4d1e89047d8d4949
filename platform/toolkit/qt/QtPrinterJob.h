#pragma once
// A document handed to a printer's queue of the printing system as it is:
// the engine's PDF, with the print dialog's choices as the job's options.
// The hand-over talks to the scheduler, which may be slow or gone, so it
// runs on a thread of its own; its answer comes back on the user-interface
// thread.

#include <QByteArray>
#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace tk::qt {

struct PrinterJob {
    QString printer;
    // The job's name in the queue.
    QString title;
    QByteArray pdf;
    std::vector<std::pair<std::string, std::string>> options;
};

// Hands job to its printer. done runs on the calling (user-interface)
// thread with "" once the queue took the job, else with why not, a sentence
// in the user's words (the printer gone, the printing system not running,
// the printer not accepting jobs and its own reason).
void handToPrinter(PrinterJob job, std::function<void(const QString& refusal)> done);

// Hand-overs still on their way.
int printerJobsOnTheirWay();
// Calls off every hand-over still on its way and waits for its thread; their
// printers' names, for the log.
std::vector<QString> callOffPrinterJobs();

}  // namespace tk::qt
