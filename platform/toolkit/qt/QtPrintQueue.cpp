/*
 * Turns the web view's page into PDF for each print order, one order at a time, and hands the
 * result to a preview callback, a file or a printer job. add queues an order and next takes the
 * front one into m_current. fitToPaper then zooms the page to the printable width and makePdf has
 * the engine print the whole document, which madeWhole either passes on or has printed again with
 * only the wanted sheets. deliver writes or hands over the PDF and done clears m_current to start
 * the next order. Engine callbacks hold a QPointer, so a queue deleted before the engine answers
 * ignores the answer; g_queues lets finishAll wait on every live queue.
 */
#include "platform/toolkit/qt/QtPrintQueue.h"

#include "platform/system/FileIo.h"
#include "platform/toolkit/Warnings.h"
#include "platform/toolkit/qt/QtPrintDialogs.h"
#include "platform/toolkit/qt/QtPrinterJob.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <set>

namespace tk::qt {

namespace {

// Live queues; user-interface thread only.
std::set<PrintQueue*> g_queues;

// Measures the page laid out at the printable width (%1 CSS pixels) and,
// when it is wider, zooms it for print only so that it fits. The width set
// for the measure is taken back in the same task: nothing is painted
// meanwhile.
const char* FIT_TO_PAPER = R"((function (width) {
    var old = document.getElementById('tk-print-fit');
    if (old) old.remove();
    var root = document.documentElement;
    if (!root || !document.body) return 1;
    var kept = root.style.width;
    root.style.width = width + 'px';
    var right = 0;
    var all = document.body.getElementsByTagName('*');
    for (var i = 0; i < all.length; ++i) right = Math.max(right, all[i].getBoundingClientRect().right);
    // The body's left margin again on the right.
    var needed = right + document.body.getBoundingClientRect().left + 2 * window.scrollX;
    root.style.width = kept;
    var zoom = needed > width ? Math.floor(width / needed * 1000) / 1000 : 1;
    if (zoom < 1) {
        var style = document.createElement('style');
        style.id = 'tk-print-fit';
        style.media = 'print';
        style.textContent = 'html { zoom: ' + zoom + ' !important; }';
        (document.head || root).appendChild(style);
    }
    return zoom;
})(%1))";

// Within the margins, also where a sheet is printed whole.
QPageLayout withMargins(QPageLayout layout) {
    // StandardMode keeps the margins outside the paint rect even for a layout in full-page mode,
    // so both the width measured for fitting and the engine's pages stay inside them.
    layout.setMode(QPageLayout::StandardMode);
    return layout;
}

// The sheets of ranges that the document has.
QPageRanges within(const QPageRanges& ranges, int sheets) {
    // Clips ranges to the document: with 4 sheets, "2-5,8" becomes "2-4" and 8 is dropped; the
    // result is empty when every range starts past the last sheet.
    QPageRanges kept;
    for (const QPageRanges::Range& range : ranges.toRangeList()) {
        if (range.from <= sheets) kept.addRange(range.from, std::min(range.to, sheets));
    }
    return kept;
}

QString sheetCount(int sheets) {
    return sheets == 1 ? QStringLiteral("1 sheet") : QStringLiteral("%1 sheets").arg(sheets);
}

// The printing system's name for a paper: its own for the sizes it knows,
// else the size in points.
std::string mediaOf(const QPageSize& paper) {
    // Sizes the printing system has no key for are named by their rounded size in points: a custom
    // 595.3 x 841.9 pt paper gives "Custom.595x842".
    if (paper.id() != QPageSize::Custom && !paper.key().isEmpty()) return paper.key().toStdString();
    const QSizeF points = paper.size(QPageSize::Point);
    return "Custom." + std::to_string(qRound(points.width())) + "x" + std::to_string(qRound(points.height()));
}

// Writes bytes to path whole or not at all, through a file of its own
// beside it; "" or why not.
QString writeWhole(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    // The partial file sits in the target's own directory, so the rename below stays within one
    // directory.
    const std::string part =
        QDir(target.absolutePath()).filePath(QStringLiteral(".%1.part").arg(target.fileName())).toStdString();
    const int fd = sys::createPrivate(part, true);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    // failed keeps the first error only; later steps are skipped once it is set.
    int failed = sys::writeAll(fd, bytes.constData(), size_t(bytes.size()));
    // fsync before rename puts the bytes on disk before the name is switched; an error from close
    // counts too.
    if (failed == 0 && ::fsync(fd) != 0) failed = errno;
    if (::close(fd) != 0 && failed == 0) failed = errno;
    if (failed == 0 && ::rename(part.c_str(), target.absoluteFilePath().toStdString().c_str()) != 0) failed = errno;
    if (failed == 0) return {};
    ::unlink(part.c_str());
    return QString::fromLocal8Bit(std::strerror(failed));
}

}  // namespace

void sayNotPrinted(QWidget* parent, const QString& text) {
    logWarning(text.toStdString());
    // The box is shown from the event loop, after the caller has returned; the QPointer leaves it
    // without a parent if the parent was deleted meanwhile.
    QTimer::singleShot(0, QCoreApplication::instance(), [parent = QPointer<QWidget>(parent), text] {
        auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Print"), text, QMessageBox::Ok, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        box->show();
    });
}

PrintOrder PrintOrder::fromDialog(const QPrinter& printer, const QPageLayout& layout, const QString& title) {
    PrintOrder order;
    order.layout = layout;
    order.ranges = printer.pageRanges();
    order.title = title;
    // A PDF printer with a file name is a save to file; everything else goes to the named printer.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        order.kind = ToFile;
        order.path = printer.outputFileName();
        return order;
    }
    order.kind = ToPrinter;
    order.printer = printer.printerName();
    // The dialog's job options first (pages per sheet, banners, priority,
    // the printer's own settings); the paper is the layout's, which the
    // document's sheets already have, and the sheets asked for are the
    // only ones in the document.
    const QStringList chosen = cupsJobOptions(printer);
    static const QStringList ours{QStringLiteral("media"),     QStringLiteral("PageSize"),
                                  QStringLiteral("PageRegion"), QStringLiteral("landscape"),
                                  QStringLiteral("orientation-requested"), QStringLiteral("page-ranges")};
    // The list runs name, value, name, value; i + 1 < size skips a trailing name without a value.
    // The names in ours are dropped whatever their case, so ["number-up","2","MEDIA","A4"] keeps
    // only number-up=2.
    for (qsizetype i = 0; i + 1 < chosen.size(); i += 2) {
        if (!ours.contains(chosen[i], Qt::CaseInsensitive)) {
            order.options.emplace_back(chosen[i].toStdString(), chosen[i + 1].toStdString());
        }
    }
    // Not the orientation: the sheets are already turned, and the printing
    // system would turn them again.
    order.options.emplace_back("media", mediaOf(layout.pageSize()));
    // Copies and collation are sent only for more than one copy.
    if (printer.copyCount() > 1) {
        order.options.emplace_back("copies", std::to_string(printer.copyCount()));
        order.options.emplace_back("multiple-document-handling", printer.collateCopies()
                                                                     ? "separate-documents-collated-copies"
                                                                     : "separate-documents-uncollated-copies");
    }
    if (printer.pageOrder() == QPrinter::LastPageFirst) order.options.emplace_back("outputorder", "reverse");
    switch (printer.duplex()) {
        case QPrinter::DuplexNone: order.options.emplace_back("sides", "one-sided"); break;
        case QPrinter::DuplexLongSide: order.options.emplace_back("sides", "two-sided-long-edge"); break;
        case QPrinter::DuplexShortSide: order.options.emplace_back("sides", "two-sided-short-edge"); break;
        // Auto adds no sides option, so the printer's own default applies.
        case QPrinter::DuplexAuto: break;
    }
    return order;
}

PrintQueue::PrintQueue(QWebEngineView* view, QWidget* widget)
    : m_view(view), m_page(view->page()), m_window(widget) {
    // Registered so that finishAll can see every live queue.
    g_queues.insert(this);
}

PrintQueue::~PrintQueue() {
    g_queues.erase(this);
    // Orders never started still get an answer: an empty PDF for any waiting preview.
    for (PrintOrder& order : m_orders) {
        if (order.shown) order.shown({});
    }
}

void PrintQueue::add(PrintOrder order) {
    m_orders.push_back(std::move(order));
    next();
}

void PrintQueue::next() {
    // A set m_current means an order is in flight; done calls next again once it ends.
    if (m_current) return;
    if (m_orders.empty()) {
        if (m_alone) {
            // Out of the engine's call first.
            QTimer::singleShot(0, QCoreApplication::instance(), [view = m_view, self = QPointer<PrintQueue>(this)] {
                delete self.data();
                delete view.data();
            });
        }
        return;
    }
    m_current = std::move(m_orders.front());
    m_orders.pop_front();
    QPointer<PrintQueue> self = this;
    // The whole document is made first (empty ranges); madeWhole decides whether a second,
    // narrower pass is needed.
    fitToPaper([self] {
        if (self) self->makePdf(QPageRanges(), &PrintQueue::madeWhole);
    });
}

void PrintQueue::fitToPaper(std::function<void()> then) {
    // 96 CSS pixels per inch over 72 points per inch: a 450 pt printable width becomes 600 CSS
    // pixels.
    constexpr double CSS_PIXELS_PER_POINT = 96.0 / 72.0;
    const double width = withMargins(m_current->layout).paintRect(QPageLayout::Point).width() * CSS_PIXELS_PER_POINT;
    // With the page gone the script is skipped, and makePdf then answers with an empty PDF.
    if (!m_page) return then();
    m_page->runJavaScript(QString::fromLatin1(FIT_TO_PAPER).arg(width), QWebEngineScript::ApplicationWorld,
                          [then = std::move(then)](const QVariant&) { then(); });
}

void PrintQueue::makePdf(const QPageRanges& ranges, void (PrintQueue::*then)(const QByteArray&)) {
    // An empty result stands for failure: deliver warns, and a preview receives it empty.
    if (!m_page) return (this->*then)({});
    QPointer<PrintQueue> self = this;
    m_page->printToPdf(
        [self, then](const QByteArray& pdf) {
            if (self) (self.data()->*then)(pdf);
        },
        withMargins(m_current->layout), ranges);
}

void PrintQueue::madeWhole(const QByteArray& pdf) {
    PrintOrder& order = *m_current;
    if (order.kind == PrintOrder::ToPreview) {
        // shown is moved out before done, since done resets m_current and may start the next
        // order; it is called only after that.
        auto shown = std::move(order.shown);
        done();
        if (shown) shown(pdf);
        return;
    }
    if (pdf.isEmpty()) return deliver(pdf);
    if (!order.ranges.isEmpty()) {
        // An unreadable PDF counts 0 sheets, so within keeps nothing and the warning says 0
        // sheets.
        const int sheets = sheetsOf(pdf);
        const QPageRanges wanted = within(order.ranges, sheets);
        if (wanted.isEmpty()) {
            sayNotPrinted(m_window, QStringLiteral("This page has %1. %2")
                                        .arg(sheetCount(sheets),
                                             order.kind == PrintOrder::ToFile
                                                 ? QStringLiteral("Nothing was written to %1.").arg(order.path)
                                                 : QStringLiteral("Nothing was printed on %1.").arg(order.printer)));
            return done();
        }
        const auto parts = wanted.toRangeList();
        // The first PDF is reused only when the clipped ranges are exactly 1 to the last sheet:
        // with 5 sheets, "1-9" clips to "1-5" and is reused, while "2-3" is printed again with
        // those ranges.
        if (parts.size() > 1 || parts.front().from != 1 || parts.front().to != sheets) {
            return makePdf(wanted, &PrintQueue::deliver);
        }
    }
    deliver(pdf);
}

void PrintQueue::deliver(const QByteArray& pdf) {
    // The order is moved out; done below then resets the emptied m_current.
    PrintOrder order = std::move(*m_current);
    if (pdf.isEmpty()) {
        sayNotPrinted(m_window, QStringLiteral("The page could not be laid out: %1 was not made.").arg(whatOf(order)));
    } else if (order.kind == PrintOrder::ToFile) {
        const QString why = writeWhole(order.path, pdf);
        if (!why.isEmpty()) {
            sayNotPrinted(m_window, QStringLiteral("The page could not be written to %1: %2.")
                                        .arg(QDir::toNativeSeparators(order.path), why));
        }
    } else {
        PrinterJob job{order.printer, order.title, pdf, std::move(order.options)};
        // The job's answer comes later through the callback; done does not wait for it.
        handToPrinter(std::move(job), [window = m_window](const QString& refusal) {
            if (!refusal.isEmpty()) sayNotPrinted(window, refusal);
        });
    }
    done();
}

void PrintQueue::done() {
    m_current.reset();
    next();
}

QString PrintQueue::whatOf(const PrintOrder& order) {
    switch (order.kind) {
        case PrintOrder::ToFile: return QStringLiteral("the PDF file %1").arg(QDir::toNativeSeparators(order.path));
        case PrintOrder::ToPrinter: return QStringLiteral("the print job for %1").arg(order.printer);
        case PrintOrder::ToPreview: break;
    }
    return QStringLiteral("the print preview");
}

void PrintQueue::keepUntilDone(std::unique_ptr<PrintQueue> queue) {
    // The queue now owns itself: it is deleted together with its view once its orders run out.
    PrintQueue* alone = queue.release();
    alone->m_alone = true;
    for (auto order = alone->m_orders.begin(); order != alone->m_orders.end();) {
        if (order->kind != PrintOrder::ToPreview) {
            ++order;
            continue;
        }
        // Preview orders get an empty answer and are dropped; file and printer orders still run.
        if (order->shown) order->shown({});
        order = alone->m_orders.erase(order);
    }
    alone->next();
}

bool PrintQueue::finishAll(int ms) {
    auto pending = [] {
        return printerJobsOnTheirWay() > 0 ||
               std::any_of(g_queues.begin(), g_queues.end(), [](const PrintQueue* queue) { return queue->busy(); });
    };
    if (pending()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        QEventLoop wait;
        QTimer look;
        // Polls every 10 ms in a local event loop, so engine callbacks and job handovers can
        // proceed, until nothing is pending or ms has passed.
        QObject::connect(&look, &QTimer::timeout, &wait, [&] {
            if (!pending() || std::chrono::steady_clock::now() >= until) wait.quit();
        });
        look.start(10);
        wait.exec();
    }
    if (!pending()) return true;
    // Past the wait, each unfinished file or printer order is logged, previews excepted, and the
    // outstanding printer jobs are called off.
    for (const PrintQueue* queue : g_queues) {
        auto unfinished = [](const PrintOrder& order) {
            if (order.kind == PrintOrder::ToPreview) return;
            logWarning("The program ended before " + whatOf(order).toStdString() + " was made");
        };
        if (queue->m_current) unfinished(*queue->m_current);
        std::for_each(queue->m_orders.begin(), queue->m_orders.end(), unfinished);
    }
    for (const QString& printer : callOffPrinterJobs()) {
        logWarning("The program ended before the print job for " + printer.toStdString() + " was handed over");
    }
    return false;
}

namespace {

// The engine's document read back.
struct Document {
    // The bytes are kept in the struct for the buffer to read; members are destroyed in reverse
    // order, so the document goes before the buffer and the buffer before the bytes.
    explicit Document(const QByteArray& pdf) : bytes(pdf), buffer(&bytes) {
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
    }
    // 0 when the bytes did not load as a PDF.
    int pages() const { return document.status() == QPdfDocument::Status::Ready ? document.pageCount() : 0; }

    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;
};

}  // namespace

int PrintQueue::sheetsOf(const QByteArray& pdf) { return Document(pdf).pages(); }

bool PrintQueue::drawSheets(QPrinter& sheets, const QByteArray& pdf, int dots) {
    Document read(pdf);
    if (read.pages() == 0) return false;
    // Full page puts the painter's origin at the paper's corner, so each picture can cover the
    // whole sheet.
    sheets.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&sheets)) return false;
    // The whole paper in device pixels, the target rectangle for every page.
    const QRectF whole(QPointF(0, 0), sheets.paperRect(QPrinter::DevicePixel).size());
    for (int page = 0; page < read.pages(); ++page) {
        // A new sheet is asked for before each page but the first; any failure ends the drawing
        // with false.
        if (page > 0 && !sheets.newPage()) return false;
        // Each page is rendered at dots per inch: an A4 page of 595 x 842 points at 150 dots gives
        // 1240 x 1754 pixels.
        const QImage image = read.document.render(page, (read.document.pagePointSize(page) * dots / 72.0).toSize());
        if (image.isNull()) return false;
        painter.drawImage(whole, image);
    }
    return painter.end();
}

}  // namespace tk::qt
