// The portal with a window manager (openbox on an X display of the test's
// own, Qt backend): the tracker lies over the inner pane inside the portal's
// window, moves along with it and has the keyboard once "Balances" shows it.
// Ctrl+Alt+S brings a minimised portal back. A tray of the test's own holds
// the portal's icon: its menu hides the window and opens it again.

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/toolkit/qt/QtBackend.h"
#include "tests/portal/window/OnScreen.h"
#include "tests/portal/window/PortalFixture.h"
#include "tests/support/BrowserSession.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XKeyboard.h"
#include "tests/support/XSystemTray.h"
#include "tests/support/Wait.h"
#include "tracker/ui/RLAppLanternbay.h"
#include "tracker/ui/SetupDialog.h"

// Xlib last: its macros would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace rltest::portaltest {
namespace {

constexpr int WAIT_MS = 60000;

// The X display of this process, with openbox managing it; DISPLAY names
// it from the first use on. Made before the toolkit's first display, so that
// the windows go there, and kept until the process ends: Qt connects to one
// display per process and never lets go of it, and the web engine's threads
// send requests over that connection at times of their own, so a server
// that went before the process would end it ("The X11 connection broke").
// The server ends by itself once its last client has left (-terminate);
// end() stops openbox, the one client that would stay.
class ManagedDisplay {
public:
    static ManagedDisplay& get() {
        static ManagedDisplay* display = new ManagedDisplay();
        return *display;
    }

    void end() {
        m_openbox.reset();
        if (m_x != nullptr) XCloseDisplay(m_x);
        m_x = nullptr;
    }

    const std::string& missing() const { return m_missing; }
    XSystemTray& tray() { return *m_tray; }

    // The managed windows from the bottom up, as the window manager stacks
    // them.
    std::vector<unsigned long> stacking() const { return rootWindows("_NET_CLIENT_LIST_STACKING"); }

    // Whether upper is stacked above lower (both managed).
    bool above(unsigned long upper, unsigned long lower) const {
        const auto windows = stacking();
        const auto up = std::find(windows.begin(), windows.end(), upper);
        const auto down = std::find(windows.begin(), windows.end(), lower);
        return up != windows.end() && down != windows.end() && up > down;
    }

    // Whether the window has the keyboard of the X display.
    bool focused(unsigned long window) const {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_x, &focus, &revert);
        return focus == window;
    }

    bool onTop(unsigned long window) const {
        const auto windows = stacking();
        return !windows.empty() && windows.back() == window;
    }

    // The window manager's minimise button.
    void minimize(unsigned long window) {
        XIconifyWindow(m_x, window, DefaultScreen(m_x));
        XFlush(m_x);
    }
    bool iconic(unsigned long window) const {
        const Atom state = XInternAtom(m_x, "WM_STATE", False);
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool found = XGetWindowProperty(m_x, window, state, 0, 2, False, state, &type, &format, &count, &after,
                                        &data) == Success &&
                     data != nullptr && count > 0 && reinterpret_cast<const long*>(data)[0] == IconicState;
        if (data != nullptr) XFree(data);
        return found;
    }
    // A click of the first mouse button at a point of the screen, as a
    // mouse would send it.
    bool click(const QPoint& at) {
        if (!XTestFakeMotionEvent(m_x, -1, at.x(), at.y(), CurrentTime)) return false;
        XTestFakeButtonEvent(m_x, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_x, 1, False, CurrentTime);
        XFlush(m_x);
        return true;
    }

private:
    ManagedDisplay() {
        // Left to end with its last client: never destroyed.
        m_server = new PrivateXServer({"-terminate"});
        if (!m_server->running()) {
            m_missing = "no private X display: " + m_server->error();
            return;
        }
        m_x = XOpenDisplay(nullptr);
        if (m_x == nullptr) {
            m_missing = "cannot open " + m_server->name();
            return;
        }
        // In the screen's top left corner, clear of the portal's window.
        m_tray = std::make_unique<XSystemTray>(0, 0);
        if (!m_tray->running()) {
            m_missing = "no tray: " + m_tray->error();
            return;
        }
        m_openbox = std::make_unique<WindowManager>();
        if (!m_openbox->running()) m_missing = m_openbox->error();
    }

    // A window-list property of the root window.
    std::vector<unsigned long> rootWindows(const char* property) const {
        std::vector<unsigned long> windows;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        const Atom name = XInternAtom(m_x, property, False);
        if (XGetWindowProperty(m_x, DefaultRootWindow(m_x), name, 0, 4096, False, XA_WINDOW, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr && format == 32) {
            const auto* ids = reinterpret_cast<const unsigned long*>(data);
            windows.assign(ids, ids + count);
        }
        if (data != nullptr) XFree(data);
        return windows;
    }

    PrivateXServer* m_server = nullptr;
    std::unique_ptr<XSystemTray> m_tray;
    Display* m_x = nullptr;
    std::unique_ptr<WindowManager> m_openbox;
    std::string m_missing;
};

class PortalStacking : public PortalTest {
protected:
    PortalStacking() : PortalTest(backend(ManagedDisplay::get().missing().empty())) {}

    static void TearDownTestSuite() { ManagedDisplay::get().end(); }

    static const char* backend(bool managed) {
        if (!managed || !haveDisplay()) return "headless";
        tk::qt::registerBackend();
        return "qt";
    }

    void SetUp() override {
        if (!wm.missing().empty()) GTEST_SKIP() << wm.missing();
        // The tracker's first start asks whether to take over an earlier
        // installation: no.
        driver.scriptDialogs(true);
    }

    static unsigned long windowOf(tk::Shell& shell) { return tk::qt::nativeWidget(shell)->winId(); }

    // Clicks at a point of the portal's window and waits until the press has
    // reached the program: the window manager raises on the press before it
    // hands it on, so what the click restacks is done by then. Without the
    // wait, a raise still on its way lands on top of the next step's stacking.
    bool clickPortal(const QPoint& at) {
        const int before = m_presses.count;
        if (!wm.click(at)) return false;
        return tk::qt::runUntil(display, [&] { return m_presses.count > before; }, WAIT_MS);
    }
    bool clickPortal(tk::Control* control) {
        QWidget* widget = tk::qt::nativeWidget(*control);
        return clickPortal(widget->mapToGlobal(widget->rect().center()));
    }
    // Right-clicks the portal's icon in the tray and clicks an item of its
    // menu, as a mouse would.
    bool chooseFromTray(const QString& item) {
        QMenu* menu = nullptr;
        auto menuShown = [&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; };
        if (!tk::qt::runUntil(display, [&] { return wm.tray().pump() > 0; }, WAIT_MS) || !wm.tray().clickIcon(0, 3) ||
            !tk::qt::runUntil(display, menuShown, WAIT_MS)) {
            return false;
        }
        for (QAction* action : menu->actions()) {
            if (action->text() == item) return wm.click(menu->mapToGlobal(menu->actionGeometry(action).center()));
        }
        return false;
    }

    // Counts the presses from here on; the application exists by then.
    void watchPresses() { m_filter = std::make_unique<Filter>(m_presses); }

    ManagedDisplay& wm = ManagedDisplay::get();

private:
    struct PressCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::MouseButtonPress) ++count;
            return false;
        }
    };
    struct Filter {
        explicit Filter(PressCounter& counter) : counter(counter) {
            if (qApp != nullptr) qApp->installEventFilter(&counter);
        }
        ~Filter() {
            if (qApp != nullptr) qApp->removeEventFilter(&counter);
        }
        PressCounter& counter;
    };
    PressCounter m_presses;
    std::unique_ptr<Filter> m_filter;
};

TEST_F(PortalStacking, TheTrackerIsPartOfThePortalsWindowAndTakesTheKeyboard) {
    content::scriptContentSites(web, "");
    LBApp& portal = start(false);
    tk::Shell* shell = portal.getShell();
    QWidget* window = tk::qt::nativeWidget(*shell);
    ASSERT_TRUE(onscreen::waitUntilPainted(display, *portal.getOuterBrowser(), url("mapquest.html"), WAIT_MS));
    ASSERT_TRUE(tk::qt::runUntil(display, [&] { return QApplication::activeWindow() == window; }, WAIT_MS))
        << "the portal active";

    portal.navigateOuterBrowser("roamledger.html", true);
    tracker::ui::RLAppLanternbay* tracker = portal.getTrackerWindow();
    ASSERT_NE(tracker, nullptr);
    auto* trackerShell = dynamic_cast<tk::Shell*>(tracker->getComposite());
    ASSERT_NE(trackerShell, nullptr);
    ASSERT_TRUE(onscreen::waitUntilPainted(display, *tracker->getBrowser(), tracker->getBrowser()->getUrl(), WAIT_MS));

    // One window on the screen: the tracker is drawn inside the portal's.
    std::vector<QWidget*> shown;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // The tray's icon is a window of its own, docked in the tray.
        if (top->isVisible() && !top->inherits("QSystemTrayIconSys")) shown.push_back(top);
    }
    EXPECT_EQ(shown, (std::vector<QWidget*>{window}));
    QWidget* own = tk::qt::nativeWidget(*trackerShell);
    EXPECT_EQ(own->window(), window);

    // Over the inner pane, clear of the panel's strip below it, wherever the
    // window is moved.
    const auto trackerAt = [&] { return own->mapToGlobal(QPoint(0, 0)); };
    const auto paneAt = [&] {
        const tk::Point place = portal.getTrackerLocation();
        return window->mapToGlobal(QPoint(place.x, place.y));
    };
    const QPoint inner = tk::qt::nativeWidget(*portal.getInnerBrowser())->mapToGlobal(QPoint(0, 0));
    const int strip = tk::qt::nativeWidget(*portal.getPopupMenu()->getFrame())->mapToGlobal(QPoint(0, 0)).y();
    EXPECT_EQ(trackerAt(), paneAt());
    EXPECT_EQ(trackerAt().y(), inner.y());
    EXPECT_LE(trackerAt().y() + own->height(), strip);
    const QPoint before = window->mapToGlobal(QPoint(0, 0));
    const tk::Point at = shell->getLocation();
    shell->setLocation(at.x + 40, at.y + 30);
    ASSERT_TRUE(tk::qt::runUntil(display, [&] { return window->mapToGlobal(QPoint(0, 0)) != before; }, WAIT_MS))
        << "the portal moved";
    EXPECT_EQ(trackerAt(), paneAt());

    // The keyboard is in the tracker at once: Ctrl+U opens its Users and
    // Accounts dialog.
    ASSERT_TRUE(tk::qt::runUntil(display, [&] { return QApplication::activeWindow() == window; }, WAIT_MS));
    ASSERT_TRUE(typeOnDisplay({{"Control_L", true}, {"u", true}, {"u", false}, {"Control_L", false}}));
    // The dialog is closed once it has the keyboard: closed before, the
    // window manager may still hand it the focus after it is gone, and the
    // keys typed next would reach nobody.
    const auto setupActive = [&] {
        auto dialog = tracker->getSetupDialog();
        return dialog && dialog->getShell() && !dialog->getShell()->isDisposed() && dialog->getShell()->getVisible() &&
               QApplication::activeWindow() == tk::qt::nativeWidget(*dialog->getShell());
    };
    EXPECT_TRUE(tk::qt::runUntil(display, setupActive, WAIT_MS)) << "Ctrl+U reaching the tracker";
    if (auto dialog = tracker->getSetupDialog()) dialog->done(false);
    // Its menu bar works inside the portal's window: Alt+S opens "Setup".
    ASSERT_TRUE(tk::qt::runUntil(display, [&] { return QApplication::activeWindow() == window; }, WAIT_MS));
    ASSERT_TRUE(typeOnDisplay({{"Alt_L", true}, {"s", true}, {"s", false}, {"Alt_L", false}}));
    EXPECT_TRUE(tk::qt::runUntil(
        display, [] { return QApplication::activePopupWidget() != nullptr; }, WAIT_MS))
        << "Alt+S opening the tracker's Setup menu";
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();

    // Hidden by the tray's menu and opened again, the window gives the
    // keyboard back to the tracker.
    ASSERT_TRUE(chooseFromTray("&Hide"));
    ASSERT_TRUE(tk::qt::runUntil(display, [&] { return !window->isVisible(); }, WAIT_MS)) << "the portal hidden";
    ASSERT_TRUE(chooseFromTray("&Open"));
    ASSERT_TRUE(tk::qt::runUntil(
        display, [&] { return window->isVisible() && wm.focused(window->winId()); }, WAIT_MS))
        << "the portal shown with the keyboard";
    ASSERT_TRUE(typeOnDisplay({{"Control_L", true}, {"u", true}, {"u", false}, {"Control_L", false}}));
    EXPECT_TRUE(tk::qt::runUntil(display, setupActive, WAIT_MS)) << "Ctrl+U reaching the tracker after Hide and Open";
    if (auto dialog = tracker->getSetupDialog()) dialog->done(false);

    portal.exit();
    portal.cleanUp();
    EXPECT_EQ(endStatuses, (std::vector<int>{0}));
}

TEST_F(PortalStacking, TheFirstSearchSendsWhatWasTypedAndCtrlAltSBringsAMinimisedPortalBack) {
    content::scriptContentSites(web, "");
    LBApp& portal = start(false);
    tk::Shell* shell = portal.getShell();
    const unsigned long window = windowOf(*shell);
    ASSERT_TRUE(tk::qt::runUntil(display, [&] { return wm.onTop(window); }, WAIT_MS)) << "the portal managed";
    ASSERT_TRUE(tk::qt::runUntil(
        display, [&] { return QApplication::activeWindow() == tk::qt::nativeWidget(*shell); }, WAIT_MS));

    // The search box has the keyboard from the start; a click into it and
    // the terms typed search for those terms alone.
    watchPresses();
    ASSERT_TRUE(clickPortal(panelControl("Search Terms")));
    ASSERT_TRUE(typeOnDisplay({{"a", true}, {"a", false}, {"b", true}, {"b", false}}));
    ASSERT_TRUE(clickPortal(panelControl("Search")));
    const auto urls = opened.waitFor(1);
    ASSERT_FALSE(urls.empty());
    EXPECT_NE(urls[0].find("&q=ab&"), std::string::npos) << urls[0];

    // openbox offers a minimise button, though the window asks for none.
    wm.minimize(window);
    ASSERT_TRUE(tk::qt::runUntil(display, [&] { return shell->getMinimized(); }, WAIT_MS)) << "the portal minimised";
    ASSERT_TRUE(typeControlAlt("s"));
    EXPECT_TRUE(tk::qt::runUntil(
        display,
        [&] {
            return !wm.iconic(window) && wm.onTop(window) &&
                   QApplication::activeWindow() == tk::qt::nativeWidget(*shell);
        },
        WAIT_MS))
        << "the portal shown, on top and active";
    EXPECT_FALSE(shell->getMinimized());

    portal.exit();
    portal.cleanUp();
}

}  // namespace
}  // namespace rltest::portaltest
