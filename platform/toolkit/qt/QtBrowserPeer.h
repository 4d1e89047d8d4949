#pragma once
// The embedded browser on the web engine. Every navigation a page starts
// (link, form, script, history, frame, popup) passes the location-changing
// hook first; the program's own loads were asked by the toolkit already.

#include "platform/toolkit/qt/QtControlPeer.h"

#include <QPageLayout>
#include <QPointer>
#include <QWebEnginePage>

#include <memory>

class QPrinter;
class QPrintPreviewDialog;
class QTemporaryFile;
class QWebEngineView;

namespace tk::qt {

class PrintQueue;
class QtBrowserPeer;

// The page of one browser; it asks its peer, and refuses everything once
// the peer is gone.
class QtWebPage : public QWebEnginePage {
public:
    QtWebPage(QWebEngineProfile* profile, QObject* parent, QtBrowserPeer* owner);
    void detach() { m_owner = nullptr; }
    QtBrowserPeer* owner() const { return m_owner; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    QtBrowserPeer* m_owner;
};

class QtBrowserPeer : public QtControl<BrowserPeer> {
public:
    QtBrowserPeer(BrowserSite& site, DisplaySite* display, QWidget* parent, int style);
    ~QtBrowserPeer() override;

    void navigate(const std::string& url) override;
    void setText(const std::string& html) override;
    void refresh() override;
    bool back() override;
    bool forward() override;
    bool isBackEnabled() override;
    bool isForwardEnabled() override;
    void stop() override;
    bool execCommand(int command, int option) override;

    QWebEngineView* view() const { return m_view; }
    QtWebPage* page() const { return m_page; }

    // ---- for the page ----
    bool navigationRequested(const QUrl& url, QWebEnginePage::NavigationType type, bool top);
    QWebEnginePage* windowRequested();
    // A download the page started (and that was called off): its address
    // goes to the location hook as a link's does; one that the hook keeps
    // in goes to the desktop's browser when it is a web address.
    void downloadRequested(const QUrl& url);

    // The text form of an address as the toolkit reports it.
    static std::string locationOf(const QUrl& url);
    // What setUrl's text means as an address ("/x/a b.html" is a file).
    static QUrl addressOf(const std::string& url);

protected:
    QSize preferredSize() const override { return {300, 150}; }

private:
    void loadingChanged(const class QWebEngineLoadingInfo& info);
    void urlChanged(const QUrl& url);
    bool saveAs(bool prompt);
    bool print(bool prompt);
    bool printPreview();
    bool pageSetup();

    // The suite's page settings with the paper printer takes (Page Setup's
    // once chosen there) and the orientation the dialog left on it.
    static QPageLayout layoutOf(const QPrinter& printer);
    // A printer on the suite's page settings, for this page.
    std::shared_ptr<QPrinter> newPrinter() const;
    // The print dialog over over, then the printing; false when not asked.
    bool askAndPrint(QPrinter& printer, QWidget* over);
    void printChosen(const QPrinter& printer);
    void takePreviewActions(QPrintPreviewDialog& preview, std::shared_ptr<QPrinter> printer);
    // Page Setup over over, kept for every later job; false when cancelled.
    bool choosePageSetup(QWidget* over);
    QString suggestedFileName() const;
    // The name a print job goes by in the printer's queue.
    QString documentName() const;

    BrowserSite& m_browserSite;
    DisplaySite* m_display;
    QWebEngineView* m_view = nullptr;
    QPointer<QtWebPage> m_page;
    // The markup of setText when it is too large for a data address.
    std::unique_ptr<QTemporaryFile> m_textFile;
    bool m_changedThisLoad = false;
    int m_crashReloads = 0;
    std::unique_ptr<PrintQueue> m_printQueue;
    QPointer<QPrintPreviewDialog> m_preview;
};

}  // namespace tk::qt
