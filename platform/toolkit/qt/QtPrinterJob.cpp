#include "platform/toolkit/qt/QtPrinterJob.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cups/cups.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>
#include <memory>
#include <thread>

namespace tk::qt {

namespace {

using Clock = std::chrono::steady_clock;

// A scheduler that stops answering is given up on after this long.
constexpr auto ANSWER_LIMIT = std::chrono::seconds(60);
// How often a wait on the scheduler looks whether it was called off.
constexpr double CALL_OFF_CHECK_S = 0.25;
constexpr int CONNECT_MS = 10000;
constexpr size_t CHUNK = 64 * 1024;

struct HandOver {
    PrinterJob job;
    std::function<void(const QString&)> done;
    std::thread thread;
    // Set once the hand-over is called off. Read by the printing library as
    // it waits for a connection, so a plain int, written through atomic_ref.
    int cancel = 0;
    Clock::time_point started = Clock::now();
};

// User-interface thread only.
std::list<std::shared_ptr<HandOver>> g_onTheirWay;

bool calledOff(HandOver& handOver) { return std::atomic_ref<int>(handOver.cancel).load() != 0; }

int keepWaiting(http_t*, void* data) {
    auto& handOver = *static_cast<HandOver*>(data);
    return !calledOff(handOver) && Clock::now() - handOver.started < ANSWER_LIMIT ? 1 : 0;
}

bool succeeded(ipp_status_t status) { return status < 0x0100; }

// A sentence of the library or the scheduler, without its own full stops.
QString clause(const char* text) {
    QString said = QString::fromUtf8(text != nullptr ? text : "").trimmed();
    while (said.endsWith(QLatin1Char('.'))) said.chop(1);
    return said.trimmed();
}

QString on(const QString& printer) { return QStringLiteral("The page could not be printed on %1: ").arg(printer); }

QString notAccepting(const QString& printer, const QString& reason) {
    return on(printer) + (reason.isEmpty() ? QStringLiteral("the printer is not accepting jobs.")
                                           : QStringLiteral("the printer is not accepting jobs (%1).").arg(reason));
}

// Why the printer's queue would not take a job: gone, or not accepting jobs
// and its own reason; "" when it would.
QString refusalOfQueue(http_t* http, const QString& printer) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.toUtf8().constData());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char* const wanted[] = {"printer-is-accepting-jobs", "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t* response = cupsDoRequest(http, request, "/");
    QString why;
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) {
        why = on(printer) + QStringLiteral("that printer is no longer there.");
    } else if (ipp_attribute_t* accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
               accepting != nullptr && !ippGetBoolean(accepting, 0)) {
        ipp_attribute_t* message = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
        why = notAccepting(printer, message != nullptr ? clause(ippGetString(message, 0, nullptr)) : QString());
    }
    ippDelete(response);
    return why;
}

// Why the scheduler refused what was asked last, the queue's state first.
QString refusal(http_t* http, const QString& printer) {
    const ipp_status_t status = cupsLastError();
    const QString said = clause(cupsLastErrorString());
    if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
        return on(printer) + QStringLiteral("the printing system is not running.");
    }
    if (QString why = refusalOfQueue(http, printer); !why.isEmpty()) return why;
    if (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS) return notAccepting(printer, QString());
    return on(printer) + (said.isEmpty() ? QStringLiteral("the printing system refused it.") : said + QLatin1Char('.'));
}

// Creates the job and sends the document; "" or why not.
QString send(http_t* http, HandOver& order, int count, cups_option_t* options) {
    const PrinterJob& job = order.job;
    const QByteArray printer = job.printer.toUtf8();
    const QByteArray title = job.title.toUtf8();
    const int id = cupsCreateJob(http, printer.constData(), title.constData(), count, options);
    if (id <= 0) return refusal(http, job.printer);
    bool sent = cupsStartDocument(http, printer.constData(), id, title.constData(), CUPS_FORMAT_PDF, 1) ==
                HTTP_STATUS_CONTINUE;
    for (qsizetype at = 0; sent && at < job.pdf.size(); at += CHUNK) {
        const size_t size = std::min<size_t>(CHUNK, size_t(job.pdf.size() - at));
        sent = !calledOff(order) && cupsWriteRequestData(http, job.pdf.constData() + at, size) == HTTP_STATUS_CONTINUE;
    }
    // Finished even when a write failed: the scheduler's answer says why.
    if (succeeded(cupsFinishDocument(http, printer.constData())) && sent) return {};
    const QString why = refusal(http, job.printer);
    cupsCancelJob2(http, printer.constData(), id, 0);
    return why;
}

QString handOver(HandOver& order) {
    const PrinterJob& job = order.job;
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, CONNECT_MS,
                                &order.cancel);
    if (http == nullptr) return on(job.printer) + QStringLiteral("the printing system is not running.");
    httpSetTimeout(http, CALL_OFF_CHECK_S, &keepWaiting, &order);
    // Said before anything is sent when the queue is known to refuse.
    QString why = refusalOfQueue(http, job.printer);
    if (why.isEmpty()) {
        cups_option_t* options = nullptr;
        int count = 0;
        for (const auto& [name, value] : job.options) {
            count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
        }
        why = send(http, order, count, options);
        cupsFreeOptions(count, options);
    }
    httpClose(http);
    return why;
}

}  // namespace

void handToPrinter(PrinterJob job, std::function<void(const QString&)> done) {
    auto order = std::make_shared<HandOver>();
    order->job = std::move(job);
    order->done = std::move(done);
    g_onTheirWay.push_back(order);
    order->thread = std::thread([order] {
        QString why;
        try {
            why = handOver(*order);
        } catch (...) {
            why = QStringLiteral("The page could not be printed on %1.").arg(order->job.printer);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [order, why] {
                if (calledOff(*order)) return;
                order->thread.join();
                g_onTheirWay.remove(order);
                if (order->done) order->done(why);
            },
            Qt::QueuedConnection);
    });
}

int printerJobsOnTheirWay() { return int(g_onTheirWay.size()); }

std::vector<QString> callOffPrinterJobs() {
    std::vector<QString> printers;
    for (const auto& order : g_onTheirWay) {
        std::atomic_ref<int>(order->cancel).store(1);
        if (order->thread.joinable()) order->thread.join();
        printers.push_back(order->job.printer);
    }
    g_onTheirWay.clear();
    return printers;
}

}  // namespace tk::qt
