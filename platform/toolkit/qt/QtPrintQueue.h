#pragma once
// The printing of one browser's page: saved as PDF, printed, previewed.
// Every route takes the engine's own PDF of the page, laid out the same way:
// a file gets it as it is, a printer's queue gets it with the print dialog's
// choices, a preview shows its pages. So the sheets a preview shows are the
// sheets printed and saved, and text stays text.
//
// The engine makes one document at a time and drops what is asked of it
// meanwhile, so orders wait in turn here. A page whose browser goes while an
// order is on its way is kept, out of its window, until the order is done:
// a file is whole or a job is in its printer's queue. The end of the program
// waits for that (finishAll).

#include <QByteArray>
#include <QObject>
#include <QPageLayout>
#include <QPageRanges>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPrinter;
class QWebEngineView;
class QWebEnginePage;
class QWidget;

namespace tk::qt {

struct PrintOrder {
    enum Kind { ToFile, ToPrinter, ToPreview };
    Kind kind = ToFile;
    // Paper, margins and orientation of the sheets.
    QPageLayout layout;
    // The sheets asked for, all when empty (files and printers).
    QPageRanges ranges;
    // ToFile: where the PDF goes.
    QString path;
    // ToPrinter: the printer, the job's name and its options.
    QString printer;
    QString title;
    std::vector<std::pair<std::string, std::string>> options;
    // ToPreview: the whole document, or empty when it could not be made or
    // the page went first.
    std::function<void(const QByteArray&)> shown;

    // The order for what the print dialog chose on printer: a PDF file, or
    // a printer with its copies, collation, order, sides and job options,
    // on layout and the sheets the dialog asked for.
    static PrintOrder fromDialog(const QPrinter& printer, const QPageLayout& layout, const QString& title);
};

// Says why something did not come out: in the log, and after the current
// event in a box over parent that blocks nothing.
void sayNotPrinted(QWidget* parent, const QString& text);

class PrintQueue : public QObject {
public:
    // For view's page; failures are told over the window of widget.
    PrintQueue(QWebEngineView* view, QWidget* widget);
    ~PrintQueue() override;

    void add(PrintOrder order);
    bool busy() const { return m_current.has_value() || !m_orders.empty(); }

    // The browser goes: what it was asked to save or print is finished
    // first, its view (taken out of every window by the caller) kept until
    // then and deleted with the queue. Previews are no longer waited for.
    static void keepUntilDone(std::unique_ptr<PrintQueue> queue);
    // Waits, running events, at most ms for every order and hand-over on its
    // way; false when some were not done, which the log then names.
    static bool finishAll(int ms);
    // The sheets of a PDF the engine made (0 when it cannot be read).
    static int sheetsOf(const QByteArray& pdf);
    // Draws the pages of pdf on a preview's sheets at dots an inch, each over
    // its whole sheet (the pages are sheets, margins included).
    static bool drawSheets(QPrinter& sheets, const QByteArray& pdf, int dots);

private:
    void next();
    void fitToPaper(std::function<void()> then);
    void makePdf(const QPageRanges& ranges, void (PrintQueue::*then)(const QByteArray&));
    void madeWhole(const QByteArray& pdf);
    void deliver(const QByteArray& pdf);
    void done();
    // What an order was to make, for the log.
    static QString whatOf(const PrintOrder& order);

    QPointer<QWebEngineView> m_view;
    QPointer<QWebEnginePage> m_page;
    QPointer<QWidget> m_window;
    std::deque<PrintOrder> m_orders;
    std::optional<PrintOrder> m_current;
    bool m_alone = false;
};

}  // namespace tk::qt
