/*
 * Runs the portal: one window holding two stacked browser panes of local content pages, a panel
 * strip, a tray icon and, on demand, a tracker window, with content refreshed by a retriever that
 * runs on its own thread. main builds an LBApp, whose constructor runs construct() to make the
 * window and its parts, then holds back the refresh, upgrade check, launch report, refresh timer
 * and launcher swap until the inner pane's first page loads or a time limit passes. Every start
 * step that may run a nested event loop checks isEnding() and throws RunEnding to unwind. Timers
 * and listeners run on the display thread; the retriever hands its completion back through
 * asyncExec, guarded by a weak copy of m_alive and the atomic s_isRetrievalInProgress flag. The
 * run ends through afterEventLoop and cleanUp, which dispose the widgets and the display or leave
 * the end to the tracker window.
 */
#include "portal/LBApp.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>

#include "foundation/AsynchURL.h"
#include "foundation/EnvUtil.h"
#include "foundation/FileUtil.h"
#include "foundation/HostTable.h"
#include "foundation/JNIUtil.h"
#include "foundation/Logger.h"
#include "foundation/QuietEnd.h"
#include "foundation/RegistryUtil.h"
#include "foundation/StrUtil.h"
#include "foundation/ThreadUtil.h"
#include "platform/system/FolderLock.h"
#include "platform/system/HandOver.h"
#include "platform/system/NumberText.h"
#include "platform/toolkit/Toolkit.h"
#include "portal/LBTray.h"
#include "portal/MessageCenter.h"
#include "portal/PopupMenu.h"
#include "portal/retriever/LBRetriever.h"
#include "tracker/core/BaseEngine.h"
#include "tracker/ui/FolderClaim.h"
#include "tracker/ui/RLAppLanternbay.h"
#include "tracker/ui/SWTUtil.h"
#include "tracker/ui/SetupDialog.h"
#include "tracker/ui/Upgrader.h"

namespace portal {

using foundation::FileUtil;
using foundation::HostTable;
using foundation::Logger;
using foundation::StrUtil;
using tracker::ui::SWTUtil;

namespace {

// Source list given to the retriever for a preference-sensitive refresh in place of ALL_SOURCES or
// the current page: several page keys joined by '|'.
const char* const PREFERENCE_SENSITIVE_SOURCES = "brightwire|weatherbug|moviefone|tvguide";
// Host-table roles whose addresses the inner pane lets load in place; each is resolved through
// HostTable::get, and a role that resolves to an empty text matches nothing.
const char* const AD_SERVERS[] = {"AdServer1.site", "AdServer2.site", "AdServer3.site"};
// Together with AD_PIXEL_PATH this forms the one address that navigateExternally drops instead of
// opening in an outside browser.
const char* const AD_PIXEL_SITE = "PortalAds.site";
const char* const AD_PIXEL_PATH = "/PointRoll/Media/banners/tran1x1.gif";
// Joined with RESOLUTION_HELP_PATH by HostTable::url to give the help page opened after the
// resolution warning.
const char* const WEBSITE = "LanternbayWeb.site";
const char* const RESOLUTION_HELP_PATH =
    "/FAQs.htm#Screen_resolution_-_what_can/should_I_do_if_Lanternbay_is_filling_my_entire_screen";
const char* const RESOLUTION_TITLE = "Resolution Too Low";
const char* const NO_CONNECTION_TITLE = "No Internet Connection";
const char* const NO_CONNECTION_TEXT = "No Internet connection is available to download updated content.";
// Loaded from the content folder into the progress pane while a refresh runs.
const char* const UPDATE_ANIMATION = "update-anim.html";
const char* const SHARE_PAGE = "share.html";
// Pages without content of their own to refresh.
const char* const STATIC_PAGES[] = {"mapquest", "whitepages", "dictionary", "orbitz", "roamledger"};
// Pages whose inner pane reloads once a refresh ends; each is matched as a substring of the file
// name that pageOf returns.
const char* const INNER_RELOADED[] = {"moviefone", "brightwire", "weatherbug", "tvguide", "bloomberg"};
// Pages whose outer pane reloads once a refresh ends, matched the same way as INNER_RELOADED.
const char* const OUTER_RELOADED[] = {"moviefone", "bloomberg"};
// Used only as the prefix of the log line written while the end waits for the retriever.
const char* const MAIN_THREAD_NAME = "main";

// Size of the progress pane made by indicateProgress.
constexpr int PROGRESS_WIDTH = 185;
constexpr int PROGRESS_HEIGHT = 160;
// Sizes used by showSharePopup: the first for its browser pane, the other two for the popup
// window.
constexpr int SHARE_BROWSER_WIDTH = 439;
constexpr int SHARE_WIDTH = 421;
constexpr int SHARE_HEIGHT = 261;
// A screen narrower or lower than these limits gets the resolution warning; both limits must be
// met to skip it.
constexpr int MIN_SCREEN_WIDTH = 1024;
constexpr int MIN_SCREEN_HEIGHT = 768;
constexpr int64_t MS_PER_MINUTE = 60000;
// How long the end of the program waits for a refresh it told to end.
constexpr int64_t RETRIEVER_END_WAIT_MS = 20000;
// Step of the wait in afterEventLoop: with RETRIEVER_END_WAIT_MS at 20000 the loop polls at most
// 200 times.
constexpr int RETRIEVER_POLL_MS = 100;
// How long the start's last steps wait for the first page at most.
constexpr int START_STEPS_LIMIT_MS = 15000;
// From the first page loaded to its showing on the screen.
constexpr int FIRST_PAINT_MS = 200;
// How long a second start tries to reach the running portal, and how often
// the running portal looks for such starts.
constexpr int64_t HAND_OVER_MS = 5000;
constexpr int HAND_OVER_POLL_MS = 250;

// Guards the static m_prefGuid so that reads and writes through getGUID and setGUID never overlap.
std::mutex g_guidLock;

// Thrown to stop a construction the run no longer needs; no failure.
struct RunEnding {};

// Returns true at the first part found as a substring of text; a count of zero gives false.
bool containsAny(const std::string& text, const char* const* parts, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (StrUtil::contains(text, parts[i])) return true;
    }
    return false;
}

// Takes the array's length from its type, so the fixed arrays above pass without a count.
template <size_t N>
bool containsAny(const std::string& text, const char* const (&parts)[N]) {
    return containsAny(text, parts, N);
}

// The size check comes first so that compare never gets a start past the end of text; an empty end
// always matches.
bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string fileUrlPath(const std::string& path) {
    // The address form of a path, without its scheme.
    const std::string url = tracker::BaseEngine::toFileURL(path);
    return url.substr(std::string("file://").size());
}

}  // namespace

// Set by the constructor before construct() runs and cleared by the destructor only while it still
// points at that instance.
std::atomic<LBApp*> LBApp::s_instance{nullptr};
std::atomic<tk::Display*> LBApp::s_display{nullptr};
// Shared between the display thread, which sets it when a refresh starts, and
// handleRetrieverCompletion, which clears it.
std::atomic<bool> LBApp::s_isRetrievalInProgress{false};
// Static, so the id is shared by every instance and reached only under g_guidLock.
std::string LBApp::m_prefGuid;

// Each outer page paired with the inner page loaded beside it, built once on first call.
// handleOuterBrowserBeforeNavigate2 walks it in order and takes the first outer name contained in
// the page, so the order decides the match when one name contains another.
const std::vector<LBApp::PagePair>& LBApp::pagePairs() {
    static const std::vector<PagePair> pairs = {
        {"roamledger.html", "roamledger-inner.html"}, {"mapquest.html", "mapquest-inner.html"},
        {"whitepages.html", "whitepages-inner.html"}, {"dictionary.html", "dictionary-inner.html"},
        {"orbitz.html", "orbitz-inner.html"},         {"brightwire.html", "brightwire-inner.html"},
        {"weatherbug.html", "weatherbug-inner.html"}, {"bloomberg.html", "bloomberg-inner.html"},
        {"moviefone.html", "moviefone-inner.html"},   {"tvguide.html", "tvguide-inner.html"},
    };
    return pairs;
}

// ---------------------------------------------------------------------------
// Entry

int LBApp::main(const std::vector<std::string>& args) {
    // The logger is set up first so that even the quiet exit of a startup launch is written to the
    // log.
    initLogger();
    try {
        bool launchedOnStartup = false;
        // An empty argument list marks a launch at startup, which the override file can stop
        // before any window is made.
        if (args.empty()) {
            Logger::info("Launch at startup");
            if (FileUtil::doesFileExist(STARTUP_OVERRIDE_FILE)) {
                Logger::info("Startup override file exists.  Exiting.");
                return 0;
            }
            Logger::info("No startup override file");
            launchedOnStartup = true;
        }
        // Held in an optional so that the clean-up below runs only for an instance that was built;
        // if emplace throws, app stays empty.
        std::optional<LBApp> app;
        try {
            app.emplace(launchedOnStartup);
            // Returns once the window is disposed; throws when no window was made, which skips
            // afterEventLoop through the empty-shell check.
            app->runEventLoop();
        } catch (const std::exception& failure) {
            Logger::error("Unhandled throwable in main", failure);
        } catch (...) {
            Logger::error("Unhandled throwable in main");
        }
        // However the loop ended, a portal that had its window ends through
        // its clean-up, which saves the tracker's statistics and history.
        if (app && app->getShell()) app->afterEventLoop();
    } catch (const std::exception& failure) {
        Logger::error("Unhandled throwable in main", failure);
    } catch (...) {
        Logger::error("Unhandled throwable in main");
    }
    // Every path, failures included, returns 0.
    return 0;
}

// Takes the lock on the current folder and returns true only when this process holds it; any other
// outcome returns false after logging, handing over or showing a refusal.
bool LBApp::claimInstallFolder(const std::vector<std::string>& args) {
    initLogger();
    const sys::FolderLock::Result taken = sys::FolderLock::take(".", TITLE);
    // With the lock held, this process starts listening for later starts; a failed listener is
    // logged but does not stop the start.
    if (taken.outcome == sys::FolderLock::HELD) {
        std::string problem;
        if (!sys::HandOver::listen(".", problem)) {
            Logger::error("Later starts cannot hand over to this one: " + problem);
        } else if (!problem.empty()) {
            Logger::warning(problem);
        }
        return true;
    }
    // A lock without a named holder is reported as held by another program.
    const std::string holder = taken.holder.empty() ? "Another program" : taken.holder;
    // A launch at startup never shows a box: it logs whether the folder is busy or cannot be
    // locked and exits.
    if (args.empty()) {
        Logger::info("Launch at startup: " +
                     (taken.outcome == sys::FolderLock::BUSY ? holder + " is already running from this folder"
                                                             : "the folder cannot be locked: " + taken.problem) +
                     ".  Exiting.");
        return false;
    }
    // Only when the holder is this same program does a second start ask it to show its window,
    // waiting up to HAND_OVER_MS; NO_LISTENER falls through to the refusal below.
    if (taken.outcome == sys::FolderLock::BUSY && taken.holder == TITLE) {
        std::string problem;
        const sys::HandOver::Answer answer = sys::HandOver::request(".", HAND_OVER_MS, problem);
        if (!problem.empty()) Logger::warning(problem);
        switch (answer) {
            case sys::HandOver::ANSWERED:
                Logger::info("Lanternbay is already running from this folder: it shows its window.  Exiting.");
                return false;
            case sys::HandOver::NO_ANSWER:
                Logger::info("Lanternbay is already running from this folder and shows its window once started."
                             "  Exiting.");
                return false;
            case sys::HandOver::NO_LISTENER:
                break;
        }
    }
    // Reached for another program's lock, a lock that failed, or a running copy without a
    // listener.
    tracker::ui::FolderClaim::showRefusal(TITLE, TITLE, taken);
    return false;
}

// Called from main, claimInstallFolder and construct; each call sets the same path, warning sink,
// level and console use.
void LBApp::initLogger() {
    Logger::setLogFilePath(LOG_FILE);
    tk::setWarningLog([](const std::string& text) { Logger::warning(text); });
    Logger::setLevel(Logger::LEVEL_INFO);
    Logger::setUseConsole(true);
}

LBApp::LBApp(bool launchedOnStartup) : m_launchedOnStartup(launchedOnStartup) {
    // Published before construct() runs, so code reached during the start finds this instance
    // through s_instance.
    s_instance.store(this);
    bool ending = false;
    try {
        construct();
        m_constructed = true;
        // The hand-over watch starts only after a full construction, so a second start never asks
        // a half-built portal for its window.
        watchForHandOver();
    } catch (const RunEnding&) {
        // RunEnding, or any failure while the run is ending, counts as an ending and is not logged
        // as an error.
        ending = true;
    } catch (const std::exception& failure) {
        // A step that failed because its window went with the end of the run
        // is no failure of the start.
        ending = isEnding();
        if (!ending) Logger::error("Unable to contruct LBApp", failure);
    } catch (...) {
        ending = isEnding();
        if (!ending) Logger::error("Unable to contruct LBApp");
    }
    // A window still alive here means the end was asked for by a signal; disposing it lets
    // runEventLoop return at once.
    if (ending) {
        Logger::info("Start-up stopped: the program is ending");
        if (m_shell && !m_shell->isDisposed()) {
            Logger::info("Ending on a signal");
            exit();
        }
        return;
    }
    // Any other failure goes to handleConstructionFailure, which keeps the portal only if it can
    // still be reached.
    if (!m_constructed) handleConstructionFailure();
}

LBApp::~LBApp() {
    // Dropped first so that queued asyncExec work and timers holding a weak copy do nothing if
    // they run after this point.
    m_alive.reset();
    // The retriever and the launch report are each asked to end and waited for up to
    // RETRIEVER_END_WAIT_MS; a wait that runs out is only logged.
    if (m_currentRetriever) {
        m_currentRetriever->forceThreadsToEnd();
        if (!m_currentRetriever->join(RETRIEVER_END_WAIT_MS)) Logger::error("The content refresh did not end");
    }
    if (m_launchReport) {
        m_launchReport->requestStop();
        if (!m_launchReport->join(RETRIEVER_END_WAIT_MS)) Logger::error("The launch report did not end");
    }
    try {
        endExistingTimer();
        // Timers are cancelled with a delay of -1, and only while the display still exists.
        for (const auto& timer : {m_startStepsTimer, m_firstPaintTimer}) {
            if (timer && m_display && !m_display->isDisposed()) m_display->timerExec(-1, timer);
        }
        if (m_endSignalWatch && m_display && !m_display->isDisposed()) m_display->timerExec(-1, m_endSignalWatch);
        if (m_handOverWatch && m_display && !m_display->isDisposed()) m_display->timerExec(-1, m_handOverWatch);
        if (m_tray) m_tray->dispose();
        if (m_popupMenu) m_popupMenu->removePopupMenu();
        m_popupMenu.reset();
        m_rlApp.reset();
        if (m_shell && !m_shell->isDisposed()) m_shell->dispose();
    } catch (const std::exception& failure) {
        Logger::error("Unable to dispose of the portal", failure);
    }
    m_tray.reset();
    // compare_exchange_strong clears s_instance only if it still points here, so an instance made
    // later stays published.
    LBApp* self = this;
    s_instance.compare_exchange_strong(self, nullptr);
}

void LBApp::construct() {
    // The shared id is cleared before any step reads it.
    setGUID("");
    initLogger();
    m_workingDir = foundation::EnvUtil::getWorkingDirectory(true);
    // The content folder as a path and as a file address path; page names are appended to these.
    m_contentPath = m_workingDir + CONTENT_FOLDER;
    m_contentURLPath = fileUrlPath(m_contentPath);

    // Must come first: the registry steps, the resolution box and every later step use m_shell and
    // m_display.
    createShell();
    // Made here at once; registry() would otherwise make it on first use.
    m_registry = std::make_shared<foundation::RegistryUtil>(
        foundation::RegistryUtil::getCurrentUserInstance(REGISTRY_KEY));
    // Each step that may show a box or a form runs the event loop: the run
    // may have been asked to end meanwhile.
    displayResolutionWarningIfNecessary();
    stopIfEnding();

    m_titleBarHeight = m_display->getTitleBarHeight();
    Logger::info("title bar height: " + std::to_string(m_titleBarHeight));
    // The tracker window stands inside the client area, below any frame.
    if (m_titleBarHeight < XP_TITLE_BAR_HEIGHT) m_innerBrowserHeight += XP_TITLE_BAR_HEIGHT - m_titleBarHeight;
    // The size is set before placement because placeShell fits the window's size into the work
    // area.
    setShellSize();
    placeShell();
    // Must follow the title bar height and the placement: the strip's top and the preferences
    // popup's place come from them.
    createPopupMenu();
    stopIfEnding();

    const bool isWindowsXP = StrUtil::contains(foundation::EnvUtil::getOperatingSystem(), "Windows XP");
    // The tray needs the operating system check; the close listener added next reads whether it
    // has an icon.
    m_tray = std::make_unique<LBTray>(*this, isWindowsXP);
    addShellListeners();
    createBrowsers();

    // A startup launch stays hidden only when the tray offers a way back to the window.
    const bool hidden = m_launchedOnStartup && m_tray->hasIcon();
    if (!hidden) {
        // Without a tray icon a hidden window could not be found again.
        if (m_launchedOnStartup) Logger::info("No tray icon: showing the window");
        // The first refresh waits for the first page (runStartSteps).
        showWindow();
    }
    stopIfEnding();

    // From here the tray treats the start as complete, before the held-back steps run.
    m_tray->setStartupComplete(true);
    awaitFirstPage();
}

void LBApp::awaitFirstPage() {
    // The rest of the start does not change what the window first shows,
    // yet its refresh, upgrade check and report would slow that page down:
    // they wait until the inner pane has its first page, and at most until
    // the limit.
    std::weak_ptr<int> alive = m_alive;
    // Each completed page restarts the FIRST_PAINT_MS timer, so the steps run 200 ms after the
    // last completion: a page completing at 1000 ms and again at 1100 ms starts them at 1300 ms.
    m_firstPageListener = m_innerBrowser->addCompletedListener([this, alive](tk::Event&) {
        // Ignored once the instance is gone, the steps have run or the display is disposed.
        if (alive.expired() || m_startStepsDone || m_display->isDisposed()) return;
        // The engine puts a loaded page on the screen a frame or two later;
        // a step that blocks this thread now would hold that back. The
        // limit stays armed: a page that completes again and again must
        // not hold the steps back for good.
        if (m_firstPaintTimer) m_display->timerExec(-1, m_firstPaintTimer);
        m_firstPaintTimer = tk::runnable([this, alive] {
            if (!alive.expired()) runStartSteps();
        });
        m_display->timerExec(FIRST_PAINT_MS, m_firstPaintTimer);
    });
    // Fires after START_STEPS_LIMIT_MS whatever the page does; a set m_firstPaintTimer tells that
    // some page completed, which picks the log text.
    m_startStepsTimer = tk::runnable([this, alive] {
        if (alive.expired()) return;
        Logger::info(m_firstPaintTimer ? "The first page keeps reloading: going on with the start"
                                       : "The first page did not load in time: going on with the start");
        runStartSteps();
    });
    m_display->timerExec(START_STEPS_LIMIT_MS, m_startStepsTimer);
}

void LBApp::runStartSteps() {
    // Runs once: whichever of the two timers fires first does the work, and the later call returns
    // here.
    if (m_startStepsDone) return;
    m_startStepsDone = true;
    // Both timers are cancelled and dropped, and the first-page listener removed, so neither can
    // call back in.
    for (auto* timer : {&m_startStepsTimer, &m_firstPaintTimer}) {
        if (*timer && !m_display->isDisposed()) m_display->timerExec(-1, *timer);
        timer->reset();
    }
    if (m_innerBrowser && !m_innerBrowser->isDisposed()) {
        m_innerBrowser->removeListener(tk::ProgressCompleted, m_firstPageListener);
    }
    // A window closed meanwhile ends the run: nothing more to start.
    if (isEnding()) return;
    try {
        // The start's own refresh, unless the user's came first (the
        // tray's Open shows the window, which refreshes).
        const bool hidden = m_launchedOnStartup && m_tray && m_tray->hasIcon();
        if (!m_firstRetrievalDone && (!hidden || m_prefUpdateOnLaunch)) {
            m_firstRetrievalDone = true;
            launchRetriever(true, false, false);
        }
        stopIfEnding();
        // For a new user the panel builds its cookies for the stored zip code.
        if (m_popupMenu && m_popupMenu->isNewUser()) m_popupMenu->generateCookiesForChangedZipCode(m_prefZipCode);
        stopIfEnding();
        // Blocks until the check ends; an accepted upgrade ends the process.
        checkForUpgrade();
        stopIfEnding();
        submitLaunchStats();
        // Replaces the starting cursor set by createShell, once the held-back steps are under way.
        m_shell->setCursor(m_display->getSystemCursor(tk::CURSOR_ARROW));
        startFreshTimer();
        swapLauncher();
    } catch (const RunEnding&) {
        if (m_shell && !m_shell->isDisposed()) exit();
    } catch (const std::exception& failure) {
        // Other failures are logged only when the run is not ending; the portal keeps running
        // without the remaining steps.
        if (!isEnding()) Logger::error("Unable to contruct LBApp", failure);
    }
}

void LBApp::createShell() {
    // Reuses a display that already exists on this thread; otherwise this instance makes and owns
    // one.
    tk::Display* display = tk::Display::getCurrent();
    if (display == nullptr) {
        m_ownDisplay = std::make_unique<tk::Display>();
        display = m_ownDisplay.get();
    }
    m_display = display;
    s_display.store(display);
    m_shell = tk::make<tk::Shell>(display, tk::TITLE | tk::CLOSE);
    m_icon = tk::make<tk::Image>(display, ICON_FILE);
    m_shell->setImage(m_icon);
    m_shell->setText(TITLE);
    m_shell->setBackground(display->getSystemColor(tk::COLOR_WHITE));
    m_shell->setCursor(display->getSystemCursor(tk::CURSOR_APPSTARTING));
    // Needs m_display, so it follows the assignment above.
    watchForEndSignals();
}

void LBApp::setShellSize() { m_shell->setSize(SHELL_WIDTH, SHELL_HEIGHT); }

void LBApp::setShellLocation(int left, int top) { m_shell->setLocation(left, top); }

// Uses the stored position only when both coordinates were stored and the whole window fits the
// work area. Example: a work area at 0,0 of 1280 by 994 and a window of 880 by 700 gives left
// max(0, 1280-880-2) = 398 and top max(0, 994-700) = 294.
void LBApp::placeShell() {
    int left = registry()->getInt(REG_KEY_WINDOW_LEFT, DEFAULT_WINDOW_POSITION);
    int top = registry()->getInt(REG_KEY_WINDOW_TOP, DEFAULT_WINDOW_POSITION);
    Logger::info(std::string(REG_KEY_WINDOW_LEFT) + "=" + std::to_string(left));
    Logger::info(std::string(REG_KEY_WINDOW_TOP) + "=" + std::to_string(top));

    const tk::Rectangle area = m_display->getClientArea();
    const tk::Point size = m_shell->getSize();
    // A stored value equal to DEFAULT_WINDOW_POSITION in either coordinate counts as nothing
    // stored.
    const bool stored = left != DEFAULT_WINDOW_POSITION && top != DEFAULT_WINDOW_POSITION;
    const bool inside = left >= area.x && top >= area.y && left + size.x <= area.x + area.width &&
                        top + size.y <= area.y + area.height;
    if (!stored || !inside) {
        // The bottom right corner of the work area, 2 pixels in from its
        // right edge, but never above or left of the work area.
        left = std::max(area.x, area.x + area.width - size.x - 2);
        top = std::max(area.y, area.y + area.height - size.y);
        Logger::info("WindowLeft overidden to " + std::to_string(left));
        Logger::info("WindowTop overidden to " + std::to_string(top));
    }
    setShellLocation(left, top);
}

void LBApp::createPopupMenu() {
    try {
        m_popupMenu = std::make_unique<PopupMenu>(*this);
        // The strip's top rises by the title bar height: with a height of 20 it sits at y 638.
        tk::OleFrame* frame = m_popupMenu->addPopupMenu(1, 658 - m_titleBarHeight, 870, 25);
        if (frame == nullptr) {
            // The portal goes on without its panel.
            m_popupMenu.reset();
            return;
        }
        // Moved above all siblings, so the strip stays over both panes.
        frame->moveAbove(nullptr);
        m_popupMenu->setPreferencesPopupLocation(m_shell->getLocation());
        Logger::info("reading preferences");
        m_popupMenu->readPreferences();
        Logger::info("done with preferences");
        // Gates preference-sensitive refreshes in launchRetriever until the preferences have been
        // read.
        m_preferencesLoaded = true;
    } catch (const std::exception& failure) {
        // The form of a first run ends with the window when the run is asked
        // to end.
        stopIfEnding();
        Logger::error("Unable to contruct PopupMenu", failure);
    }
}

void LBApp::addShellListeners() {
    // With a tray icon, closing only hides the window; without one, the close goes ahead, the
    // window is disposed and the event loop ends.
    m_shell->addListener(tk::Close, [this](tk::Event& event) {
        // Only the tray's Exit ends the program; without a tray icon the
        // close box is the way out.
        if (!m_tray || !m_tray->hasIcon()) return;
        event.doit = false;
        hide();
    });
    // The position is saved on disposal, whichever way the window goes.
    m_shell->addListener(tk::Dispose, [this](tk::Event&) { saveWindowPosition(); });
    // The tracker window stays over the inner pane when the window moves.
    m_shell->addListener(tk::Move, [this](tk::Event&) {
        if (m_rlApp) placeTrackerWindow();
    });
}

void LBApp::createBrowsers() {
    // The panes lie under the panel's strip, the outer one lowest.
    m_outerBrowser = tk::make<tk::Browser>(m_shell, tk::NONE);
    m_outerBrowser->setBounds(0, 0, OUTER_BROWSER_WIDTH, SHELL_HEIGHT);
    m_outerBrowser->moveBelow(nullptr);
    m_innerBrowser = tk::make<tk::Browser>(m_shell, tk::NONE);
    m_innerBrowser->setBounds(0, INNER_BROWSER_Y, INNER_BROWSER_WIDTH, m_innerBrowserHeight);
    m_innerBrowser->moveAbove(m_outerBrowser.get());
    // Location-changed listeners are added before the first navigation so that the first pages'
    // addresses are recorded; only top-level changes are kept, not frames.
    m_outerBrowser->addLocationChangedListener([this](tk::Event& event) {
        if (event.top) m_currentOuterURL = event.location;
    });
    m_innerBrowser->addLocationChangedListener([this](tk::Event& event) {
        if (event.top) m_currentInnerURL = event.location;
    });
    navigateOuterBrowser("mapquest.html", true);
    navigateInnerBrowser("mapquest-inner.html", true);
    // The routing handlers are added only after the first two navigations, so the starting pages
    // are not run through them.
    m_outerBrowser->addLocationChangingListener([this](tk::Event& event) { handleOuterBrowserBeforeNavigate2(event); });
    m_innerBrowser->addLocationChangingListener([this](tk::Event& event) { handleInnerBrowserBeforeNavigate2(event); });
    SWTUtil::initializeBrowserForPopups(m_display, *m_outerBrowser);
    SWTUtil::initializeBrowserForPopups(m_display, *m_innerBrowser);
}

// Keeps a portal whose start failed only while its tray icon can still reach it; with no icon the
// window is disposed and the run ends.
void LBApp::handleConstructionFailure() {
    // A portal that cannot be reached cannot be ended either: without its
    // window or its tray icon it ends at once.
    if (!m_shell || m_shell->isDisposed()) return;
    if (m_tray && m_tray->hasIcon()) {
        m_tray->setStartupComplete(true);
        return;
    }
    Logger::error("Lanternbay could not start: no window or tray icon to reach it by");
    m_shell->dispose();
}

// ---------------------------------------------------------------------------
// The loop and the end

bool LBApp::isEnding() const {
    // True once a quiet end has been asked for or the window is disposed; stopIfEnding turns this
    // into RunEnding.
    return foundation::QuietEnd::isRequested() || (m_shell && m_shell->isDisposed());
}

void LBApp::stopIfEnding() const {
    if (isEnding()) throw RunEnding{};
}

void LBApp::runEventLoop() {
    if (!m_shell) throw std::runtime_error("The main window was not made");
    // Sleeps only when no event was waiting, and leaves as soon as the window is disposed.
    while (!m_shell->isDisposed()) {
        if (!m_display->readAndDispatch()) m_display->sleep();
    }
    // The end-signal timer is cancelled once the loop is done, so it cannot call exit() again.
    if (m_endSignalWatch && !m_display->isDisposed()) m_display->timerExec(-1, m_endSignalWatch);
    m_endSignalWatch.reset();
}

void LBApp::watchForEndSignals() {
    // Without a watched signal no timer is made, and m_endSignalWatch stays empty.
    if (!foundation::QuietEnd::isWatched()) return;
    // The signal only sets a flag; the window looks at it now and then, also
    // while a form of the panel is open during the start.
    m_endSignalWatch = tk::runnable([this] {
        if (foundation::QuietEnd::isRequested()) {
            Logger::info("Ending on a signal");
            exit();
            return;
        }
        m_display->timerExec(foundation::QuietEnd::CHECK_MS, m_endSignalWatch);
    });
    m_display->timerExec(foundation::QuietEnd::CHECK_MS, m_endSignalWatch);
}

void LBApp::watchForHandOver() {
    // Re-arms every HAND_OVER_POLL_MS until the display is disposed or the run is ending; any
    // number of requests taken at once shows the window once.
    m_handOverWatch = tk::runnable([this] {
        if (m_display->isDisposed() || isEnding()) return;
        if (sys::HandOver::takeRequests() > 0) {
            Logger::info("A second start asked for the window");
            show();
        }
        m_display->timerExec(HAND_OVER_POLL_MS, m_handOverWatch);
    });
    m_display->timerExec(HAND_OVER_POLL_MS, m_handOverWatch);
}

void LBApp::afterEventLoop() {
    // Stops answering later starts, asks the retriever to end, then cleans up before waiting.
    sys::HandOver::stop();
    if (m_currentRetriever) m_currentRetriever->forceThreadsToEnd();
    // Read before cleanUp, because with a tracker window cleanUp hands the end to it.
    const bool trackerWindow = m_rlApp != nullptr;
    cleanUp();
    // The tracker window's clean-up ended the process.
    if (trackerWindow) return;
    int64_t waited = 0;
    // Waits while a refresh is marked as running, up to RETRIEVER_END_WAIT_MS in RETRIEVER_POLL_MS
    // steps; a retriever join returns early when its thread ends.
    while (s_isRetrievalInProgress.load()) {
        if (waited >= RETRIEVER_END_WAIT_MS) {
            Logger::error("The content refresh did not end within " + std::to_string(RETRIEVER_END_WAIT_MS) + " ms");
            break;
        }
        Logger::info(std::string(MAIN_THREAD_NAME) + " - Waiting for retriever thread to end");
        // Ends early when the refresh's thread does.
        if (m_currentRetriever) {
            m_currentRetriever->join(RETRIEVER_POLL_MS);
        } else {
            foundation::ThreadUtil::sleepWithoutAlarm(RETRIEVER_POLL_MS);
        }
        waited += RETRIEVER_POLL_MS;
    }
    // A last join of up to RETRIEVER_END_WAIT_MS more, even after the poll gave up.
    if (m_currentRetriever) m_currentRetriever->join(RETRIEVER_END_WAIT_MS);
    Logger::info("No retriever thread running - exiting");
}

void LBApp::cleanUp() {
    // Runs once, so a second call from another path does nothing.
    if (m_cleanedUp) return;
    m_cleanedUp = true;
    try {
        Logger::info("clean up");
        endExistingTimer();
        if (m_tray) m_tray->dispose();
        if (m_popupMenu) m_popupMenu->removePopupMenu();
        m_popupMenu.reset();
        if (m_outerBrowser && !m_outerBrowser->isDisposed()) m_outerBrowser->dispose();
        if (m_innerBrowser && !m_innerBrowser->isDisposed()) m_innerBrowser->dispose();
        if (m_progressBrowser && !m_progressBrowser->isDisposed()) m_progressBrowser->dispose();
        if (m_icon && !m_icon->isDisposed()) m_icon->dispose();
        // With a tracker window the display is left to it; otherwise disposing the display ends
        // the run here.
        if (m_rlApp) {
            // Ends the process.
            m_rlApp->cleanUp(false);
            return;
        }
        if (m_display && !m_display->isDisposed()) m_display->dispose();
    } catch (const std::exception& failure) {
        Logger::error("Unable to cleanUp", failure);
    }
}

// Called from the window's Dispose listener, while its location can still be read.
void LBApp::saveWindowPosition() {
    const tk::Point at = m_shell->getLocation();
    registry()->setInt(REG_KEY_WINDOW_LEFT, at.x);
    registry()->setInt(REG_KEY_WINDOW_TOP, at.y);
}

// Made on first use if construct has not made it yet.
std::shared_ptr<foundation::RegistryUtil> LBApp::registry() {
    if (!m_registry) {
        m_registry = std::make_shared<foundation::RegistryUtil>(
            foundation::RegistryUtil::getCurrentUserInstance(REGISTRY_KEY));
    }
    return m_registry;
}

std::string LBApp::getGUID() {
    std::lock_guard<std::mutex> guard(g_guidLock);
    return m_prefGuid;
}

void LBApp::setGUID(const std::string& guid) {
    std::lock_guard<std::mutex> guard(g_guidLock);
    m_prefGuid = guid;
}

// ---------------------------------------------------------------------------
// Upgrades, the launch report, the resolution warning, the launcher

void LBApp::checkForUpgrade() {
    // Checks stop after MAX_UPGRADE_CHECKS; runStartSteps and every completed refresh call this,
    // and a check is counted only after go() returns.
    if (numUpgradeChecks >= MAX_UPGRADE_CHECKS) return;
    // Blocks until the check is done; an upgrade the user accepts ends the
    // process through cleanUp.
    tracker::ui::Upgrader::createForPortal(this, getGUID())->go();
    ++numUpgradeChecks;
}

// A query-style text of name=value pairs joined by '&', values left unencoded; the two JavaScript
// values come from the settings read with "3" and "1".
std::string LBApp::buildLaunchStats() const {
    using foundation::EnvUtil;
    const tk::Rectangle screen = m_display->getBounds();
    std::string body;
    body += "os=" + EnvUtil::getOperatingSystem();
    body += "&osver=" + EnvUtil::getOperatingSystemDetails();
    body += "&res=" + std::to_string(screen.width) + "x" + std::to_string(screen.height);
    body += "&userdir=" + EnvUtil::getWorkingDirectory(false);
    body += "&ie=" + EnvUtil::getIEVersion();
    body += "&jsinternet=" + EnvUtil::getJavaScriptEnabled("3");
    body += "&jslocal=" + EnvUtil::getJavaScriptEnabled("1");
    body += "&mhz=" + EnvUtil::getMHz();
    body += "&processor=" + EnvUtil::getProcessorName();
    body += std::string("&startup=") + (m_launchedOnStartup ? "1" : "0");
    body += "&zipcode=" + m_prefZipCode;
    body += "&guid=" + getGUID();
    body += std::string("&version=") + BUILD_VERSION;
    return body;
}

// Logs the same machine details that the report carries, then sends the report.
void LBApp::submitLaunchStats() {
    using foundation::EnvUtil;
    const tk::Rectangle screen = m_display->getBounds();
    Logger::info("Operating System: " + EnvUtil::getOperatingSystem());
    Logger::info("Operating System Version: " + EnvUtil::getOperatingSystemDetails());
    Logger::info("Resolution: " + std::to_string(screen.width) + "x" + std::to_string(screen.height));
    Logger::info("Working Dir: " + EnvUtil::getWorkingDirectory(false));
    Logger::info("IE Version: " + EnvUtil::getIEVersion());
    Logger::info("JavaScript (Internet): " + EnvUtil::getJavaScriptEnabled("3"));
    Logger::info("JavaScript (Local Internet): " + EnvUtil::getJavaScriptEnabled("1"));
    Logger::info("MHz / Processor Name: " + EnvUtil::getMHz() + " / " + EnvUtil::getProcessorName());
    // Values go as they are: the server reads them unencoded.
    m_launchReport = std::make_shared<foundation::AsynchURL>(HostTable::url("ProductServer.site", LAUNCH_REPORT_PATH),
                                                             buildLaunchStats());
    // Runs on its own; the destructor asks it to stop and waits for it.
    m_launchReport->start();
}

void LBApp::displayResolutionWarningIfNecessary() {
    // Example: 1024 by 600 gets the warning, 1280 by 768 does not.
    const tk::Rectangle screen = m_display->getBounds();
    if (screen.width >= MIN_SCREEN_WIDTH && screen.height >= MIN_SCREEN_HEIGHT) return;
    // A registry value of 1 means the warning was already shown and is not shown again.
    if (registry()->getInt(REG_KEY_RESOLUTION_WARNING, 0) == 1) return;
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    SWTUtil::showMessageBox(
        m_shell.get(),
        "Lanternbay can be better viewed and used if your computer screen is set to a higher resolution than you "
        "are currently using (" +
            size +
            " pixels.) It will take up less space on your screen when it is open. You should use a minimum of "
            "1024x768 pixels.\r\n\r\nA web browser window will now open that shows instructions on how to easily "
            "improve your screen resolution.  Please exit Lanternbay from the system tray, change your screen "
            "resolution, and then re-launch Lanternbay.\r\n\r\nThis message will not be displayed in the future, "
            "but you can always visit the Lanternbay FAQ for help.",
        RESOLUTION_TITLE, tk::ICON_WARNING | tk::OK);
    // Closed by the end of the run, not read: it comes again next time.
    stopIfEnding();
    navigateExternally(HostTable::url(WEBSITE, RESOLUTION_HELP_PATH));
    // Set only after the box closed normally and the help page was opened.
    registry()->setInt(REG_KEY_RESOLUTION_WARNING, 1);
}

void LBApp::swapLauncher() {
    // Example: with a new launcher present, any old copy is removed, the current launcher becomes
    // the old one and the new one becomes current.
    if (!FileUtil::doesFileExist(LAUNCHER_NEW)) return;
    Logger::info(std::string("A new launcher exists.  Renaming ") + LAUNCHER + " to " + LAUNCHER_OLD + " and " +
                 LAUNCHER_NEW + " to " + LAUNCHER);
    if (FileUtil::doesFileExist(LAUNCHER_OLD)) {
        Logger::info("An old launcher already existed so deleting it first");
        std::remove(LAUNCHER_OLD);
    }
    // Unchecked: a swap that fails is tried again at the next start.
    std::rename(LAUNCHER, LAUNCHER_OLD);
    std::rename(LAUNCHER_NEW, LAUNCHER);
}

// ---------------------------------------------------------------------------
// The refresh timer

int64_t LBApp::updateFrequencyMs(const std::string& minutesText, std::optional<int64_t> previousMs) {
    const std::string text = StrUtil::trim(minutesText);
    // Accepts an optional leading sign followed by digits, at most 18 characters, which keeps
    // every value inside int64_t; empty or other text keeps the previous interval, or the default
    // before any.
    bool whole = !text.empty() && text.size() <= 18;
    for (size_t i = 0; whole && i < text.size(); ++i) {
        const char c = text[i];
        whole = (c >= '0' && c <= '9') || (i == 0 && (c == '-' || c == '+') && text.size() > 1);
    }
    if (!whole) return previousMs.value_or(DEFAULT_UPDATE_MINUTES * MS_PER_MINUTE);
    // Clamped to 1..MAX_UPDATE_MINUTES: "-5" gives 1 minute, 60000 ms; a failed parse counts as 1.
    const int64_t minutes = std::clamp<int64_t>(sys::parseNumber<int64_t>(text).value_or(1), 1, MAX_UPDATE_MINUTES);
    return minutes * MS_PER_MINUTE;
}

void LBApp::startFreshTimer() {
    std::string minutes;
    if (m_popupMenu) {
        try {
            // A failed read leaves the text empty, so the previous interval is kept.
            minutes = m_popupMenu->getUpdateFrequency();
        } catch (const std::exception& failure) {
            Logger::error("Unable to read the update frequency from the panel", failure);
        }
    }
    m_prefUpdateFrequency = updateFrequencyMs(minutes, m_prefUpdateFrequency);
    Logger::info("m_prefUpdateFrequency: " + std::to_string(*m_prefUpdateFrequency));
    // Any running timer is cancelled before the new one is armed, so only one refresh timer runs.
    endExistingTimer();
    m_timer = tk::runnable([this] { fireTimer(); });
    m_display->timerExec(static_cast<int>(*m_prefUpdateFrequency), m_timer);
}

void LBApp::endExistingTimer() {
    if (!m_timer) return;
    if (m_display && !m_display->isDisposed()) m_display->timerExec(-1, m_timer);
    m_timer.reset();
}

void LBApp::fireTimer() {
    // Captured before the refresh so that the timer re-arms only if no other code replaced or
    // ended m_timer meanwhile.
    std::shared_ptr<tk::Runnable> self = m_timer;
    launchRetriever(true, false, false);
    // The interval is read anew at every firing.
    if (self && self == m_timer && !m_display->isDisposed()) {
        m_display->timerExec(static_cast<int>(m_prefUpdateFrequency.value_or(DEFAULT_UPDATE_MINUTES * MS_PER_MINUTE)),
                             self);
    }
}

// ---------------------------------------------------------------------------
// Showing and hiding

void LBApp::showWindow() {
    // A window manager may offer a minimise button the window does not ask
    // for: a minimised window comes back too.
    m_shell->setMinimized(false);
    // m_visible mirrors the window's visibility for the rest of the program.
    m_shell->setVisible(true);
    m_visible.store(true);
    m_shell->setActive();
}

void LBApp::show() {
    showWindow();
    // The first showing starts a refresh if the start has not yet done so.
    if (!m_firstRetrievalDone) {
        m_firstRetrievalDone = true;
        launchRetriever(true, false, false);
    }
}

void LBApp::hide() {
    m_shell->setVisible(false);
    m_visible.store(false);
}

void LBApp::showMiniIfHiddenThenExit() {
    // A hidden window is first shown at 1 by 1 pixel; the window is disposed either way.
    if (!m_shell->getVisible()) {
        m_shell->setSize(1, 1);
        m_shell->setVisible(true);
        m_visible.store(true);
    }
    exit();
}

void LBApp::exit() {
    // Disposing the window ends runEventLoop; a window already gone is left as it is.
    if (m_shell && !m_shell->isDisposed()) m_shell->dispose();
}

// ---------------------------------------------------------------------------
// The panes

std::string LBApp::pageOf(const std::string& url) {
    // Page keys are looked for in the file name only, never in the folders
    // of the address: the same rule as the refresh's choice of pages.
    return retriever::LBRetriever::selectionText(url);
}

std::string LBApp::contentUrl(const std::string& page) const {
    return tracker::BaseEngine::toFileURL(m_contentPath + page);
}

// True for an address of a page under the content folder.
bool LBApp::isLocal(const std::string& url) const {
    return SWTUtil::isLocalPageUnder(url, m_contentPath);
}

void LBApp::navigateOuterBrowser(const std::string& page, bool local) {
    // With local set, a name that is not already a local address becomes the file address of that
    // name in the content folder; anything else is loaded as given.
    m_outerBrowser->setUrl(local && !isLocal(page) ? contentUrl(page) : page);
}

void LBApp::navigateInnerBrowser(const std::string& page, bool local) {
    m_innerBrowser->setUrl(local && !isLocal(page) ? contentUrl(page) : page);
}

std::string LBApp::getOuterBrowserLocation() const { return m_outerBrowser ? m_outerBrowser->getUrl() : ""; }

std::string LBApp::getInnerBrowserLocation() const { return m_innerBrowser ? m_innerBrowser->getUrl() : ""; }

void LBApp::handleOuterBrowserBeforeNavigate2(tk::Event& event) {
    // A page's own frames load in place.
    if (!event.top) return;
    const std::string& url = event.location;
    // Addresses outside the content folder, other than a blank page, open in the outside browser
    // and do not load here.
    if (!isLocal(url) && !StrUtil::contains(url, "about:blank")) {
        navigateExternally(url);
        event.doit = false;
        return;
    }
    const std::string page = pageOf(url);
    // The tracker page loads its inner page, makes the tracker window once and shows it, with any
    // setup dialog above the main window.
    if (StrUtil::contains(page, "roamledger.html")) {
        navigateInnerBrowser("roamledger-inner.html", true);
        initRoamledger();
        if (m_rlApp) {
            m_rlApp->show();
            if (auto dialog = m_rlApp->getSetupDialog()) dialog->moveAbove(m_shell.get());
        }
        return;
    }
    // Any other page hides the tracker window and loads the first matching inner page from
    // pagePairs.
    if (m_rlApp) m_rlApp->hide();
    for (const PagePair& pair : pagePairs()) {
        // The tracker pair is skipped because it is handled above.
        if (std::string(pair.outer) == "roamledger.html") continue;
        if (StrUtil::contains(page, pair.outer)) {
            navigateInnerBrowser(pair.inner, true);
            break;
        }
    }
}

void LBApp::placeInnerBrowser(int y, int height) {
    m_innerBrowser->setBounds(0, y, INNER_BROWSER_WIDTH, height);
}

void LBApp::handleInnerBrowserBeforeNavigate2(tk::Event& event) {
    if (!event.top) return;
    const std::string& url = event.location;
    // Addresses ending in "##" never load.
    if (endsWith(url, "##")) {
        event.doit = false;
        return;
    }
    // Addresses of the ad servers load in place; this runs before the local check, so they are not
    // sent to the outside browser.
    for (const char* role : AD_SERVERS) {
        const std::string prefix = HostTable::get(role);
        if (!prefix.empty() && StrUtil::contains(url, prefix)) return;
    }
    if (!isLocal(url) && !StrUtil::contains(url, "about:blank")) {
        navigateExternally(url);
        event.doit = false;
        return;
    }
    const std::string page = pageOf(url);
    const std::string current = pageOf(m_currentInnerURL);
    const int height = m_innerBrowserHeight;
    // Three pages each give the inner pane its own bounds, set only when arriving from another
    // page: the first is moved to y 125 and made 25 pixels shorter. Leaving any of the three
    // restores INNER_BROWSER_Y and the full height.
    if (StrUtil::contains(page, "moviefone")) {
        if (!StrUtil::contains(current, "moviefone")) placeInnerBrowser(125, height - 25);
    } else if (StrUtil::contains(page, "tvguide")) {
        if (!StrUtil::contains(current, "tvguide")) placeInnerBrowser(INNER_BROWSER_Y, height);
    } else if (StrUtil::contains(page, "bloomberg")) {
        if (!StrUtil::contains(current, "bloomberg")) placeInnerBrowser(126, height - 26);
    } else if (StrUtil::contains(current, "moviefone") || StrUtil::contains(current, "tvguide") ||
               StrUtil::contains(current, "bloomberg")) {
        placeInnerBrowser(INNER_BROWSER_Y, height);
    }
}

void LBApp::navigateExternally(const std::string& url) {
    // Drops exactly the ad pixel address; a blank page is never compared.
    if (!SWTUtil::isURLForAboutBlank(url) && url == HostTable::url(AD_PIXEL_SITE, AD_PIXEL_PATH)) return;
    SWTUtil::navigateExternally(url);
}

bool LBApp::shouldInnerUpdateWhenDone() const { return containsAny(pageOf(m_currentInnerURL), INNER_RELOADED); }

bool LBApp::shouldOuterUpdateWhenDone() const { return containsAny(pageOf(m_currentOuterURL), OUTER_RELOADED); }

// ---------------------------------------------------------------------------
// The tracker window

void LBApp::initRoamledger() {
    // Made once; later calls keep the same tracker window.
    if (m_rlApp) return;
    const tk::Point place = getTrackerLocation();
    m_rlApp = std::make_unique<tracker::ui::RLAppLanternbay>(m_display, m_shell.get(), TRACKER_WIDTH,
                                                             m_innerBrowserHeight, place.x, place.y, getGUID());
}

tk::Point LBApp::getTrackerLocation() const { return {TRACKER_X, INNER_BROWSER_Y}; }

// Keeps the tracker window at its fixed place over the inner pane after the main window moves.
void LBApp::placeTrackerWindow() {
    const tk::Point place = getTrackerLocation();
    m_rlApp->setLocation(place.x, place.y);
}

// ---------------------------------------------------------------------------
// Content refreshes

bool LBApp::isConnected() {
    // Asks the panel when there is one, otherwise the system.
    if (m_popupMenu) return m_popupMenu->isConnected();
    return foundation::JNIUtil::isConnected();
}

void LBApp::launchRetriever(bool allSources, bool userInitiated, bool preferenceSensitive) {
    Logger::info("launchRetriever:enter");
    // A preference-sensitive refresh always counts as started by the user.
    if (preferenceSensitive) userInitiated = true;
    bool started = false;
    try {
        // Skips are tried in this order: preferences not yet loaded, a refresh already running, no
        // connection; only a user-started refresh shows the no-connection box.
        if (!m_preferencesLoaded && preferenceSensitive) {
            Logger::info("launchRetriever (skipped - first preferences load)");
        } else if (s_isRetrievalInProgress.load()) {
            Logger::info("launchRetriever (skipped - other retrieval running)");
        } else if (!isConnected()) {
            Logger::info("launchRetriever (skipped - no internet connection)");
            if (userInitiated) {
                SWTUtil::showMessageBox(m_shell.get(), NO_CONNECTION_TEXT, NO_CONNECTION_TITLE,
                                        tk::ICON_WARNING | tk::OK);
            }
        } else {
            const std::string location = getOuterBrowserLocation();
            // A refresh of the current page only is skipped when the outer pane shows a page
            // without content of its own.
            if (!allSources && containsAny(pageOf(location), STATIC_PAGES)) {
                Logger::info("launchRetriever (skipped - no dynamic content on current page)");
            } else {
                started = true;
                indicateProgress(true);
                // Set on this thread before the retriever starts, so a second call meanwhile is
                // skipped; handleRetrieverCompletion clears it.
                s_isRetrievalInProgress.store(true);
                auto retriever = std::make_shared<retriever::LBRetriever>();
                m_currentRetriever = retriever;
                std::string source;
                // Source: the preference-sensitive list, all sources, or the outer pane's address
                // for a refresh of the current page.
                if (preferenceSensitive) {
                    Logger::info("launchRetriever (updating preference sensitive content)");
                    source = PREFERENCE_SENSITIVE_SOURCES;
                } else if (allSources) {
                    source = retriever::LBRetriever::ALL_SOURCES;
                } else {
                    source = location;
                }
                retriever->setRetrieveParams(this, m_contentPath, source, m_prefZipCode, m_prefTVGuideEmail,
                                             getGUID(), userInitiated);
                retriever->start();
            }
        }
    } catch (const std::exception& failure) {
        Logger::error("Unable to launch retriever", failure);
        // Only a refresh that got past the skips undoes the flag and the progress display.
        if (started) {
            // No run began, so none will end this one.
            s_isRetrievalInProgress.store(false);
            try {
                indicateProgress(false);
            } catch (const std::exception& again) {
                Logger::error("Unable to end the progress display", again);
            }
        }
    }
    Logger::info("launchRetriever:exit");
}

void LBApp::indicateProgress(bool on) {
    if (on) {
        // The progress pane is made once and reused by later refreshes.
        if (!m_progressBrowser) {
            m_progressBrowser = tk::make<tk::Browser>(m_shell, tk::NONE);
            m_progressBrowser->setSize(PROGRESS_WIDTH, PROGRESS_HEIGHT);
        }
        const tk::Point outer = m_outerBrowser->getSize();
        // Placed from the outer pane's size: with 870 by 700 it goes to x 688 and y 492, 18 or 20
        // lower on two pages.
        int y = outer.y - 208;
        const std::string page = pageOf(m_currentOuterURL);
        if (StrUtil::contains(page, "bloomberg")) {
            y += 18;
        } else if (StrUtil::contains(page, "moviefone")) {
            y += 20;
        }
        m_progressBrowser->setLocation(outer.x - 182, y);
        m_progressBrowser->moveAbove(m_outerBrowser.get());
        m_progressBrowser->setUrl(contentUrl(UPDATE_ANIMATION));
        // The panel's update buttons stay disabled until the refresh ends.
        if (m_popupMenu) m_popupMenu->setUpdateButtonsEnabled(false, false);
    } else {
        if (m_progressBrowser && !m_progressBrowser->isDisposed()) {
            // Moved behind the outer pane and blanked rather than disposed, so the next refresh
            // reuses it.
            m_progressBrowser->moveBelow(m_outerBrowser.get());
            m_progressBrowser->setUrl("about:blank");
        }
        if (m_popupMenu) m_popupMenu->setUpdateButtonsEnabled(true, true);
    }
}

void LBApp::handleRetrieverCompletion() {
    // Clears the flag at once from whatever thread calls it, then queues the rest on the display
    // thread; the weak copy of m_alive drops that work if the instance is gone first.
    s_isRetrievalInProgress.store(false);
    tk::Display* display = m_display;
    if (display == nullptr || display->isDisposed()) return;
    std::weak_ptr<int> alive = m_alive;
    display->asyncExec([this, alive] {
        if (alive.expired()) return;
        completeRetrieval();
    });
}

void LBApp::completeRetrieval() {
    try {
        if (m_shell->isDisposed()) return;
        indicateProgress(false);
        const bool innerThere = m_innerBrowser && !m_innerBrowser->isDisposed();
        // The inner pane reloads its current page when it is one of INNER_RELOADED; the outer pane
        // reloads only while the inner pane also exists.
        if (innerThere && shouldInnerUpdateWhenDone()) m_innerBrowser->setUrl(m_currentInnerURL);
        if (innerThere && m_outerBrowser && !m_outerBrowser->isDisposed() && shouldOuterUpdateWhenDone()) {
            m_outerBrowser->setUrl(m_currentOuterURL);
        }
        // A message centre address reported by the retriever opens a message centre.
        const auto url = m_currentRetriever ? m_currentRetriever->getMessageCenterURL() : std::nullopt;
        if (url) openMessageCenter(*url);
        checkForUpgrade();
    } catch (const std::exception& failure) {
        Logger::error("Unable to complete the content refresh", failure);
    }
}

void LBApp::openMessageCenter(const std::string& url) { MessageCenter(m_display, m_shell.get(), url); }

// ---------------------------------------------------------------------------
// The share popup

void LBApp::showSharePopup() {
    // An application-modal tool window without size commands.
    auto popup = tk::make<tk::Shell>(m_display, tk::TOOL | tk::TITLE | tk::CLOSE | tk::APPLICATION_MODAL);
    popup->removeSizeCommands();
    auto browser = tk::make<tk::Browser>(popup, tk::NONE);
    browser->setBounds(0, 0, SHARE_BROWSER_WIDTH, SHARE_HEIGHT);
    browser->setUrl(contentUrl(SHARE_PAGE));
    SWTUtil::initializeBrowserForPopups(m_display, *browser);
    // Weak pointers keep the listener from holding the popup alive after it is disposed.
    std::weak_ptr<tk::Shell> weak = popup;
    browser->addLocationChangedListener([weak](tk::Event& event) {
        // The page's form was sent.
        if (!event.top || event.location.find('?') == std::string::npos) return;
        auto shell = weak.lock();
        if (!shell || shell->isDisposed()) return;
        // The dispose is queued rather than done inside the listener.
        shell->getDisplay()->asyncExec([weak] {
            auto done = weak.lock();
            if (done && !done->isDisposed()) done->dispose();
        });
    });
    popup->setSize(SHARE_WIDTH, SHARE_HEIGHT);
    popup->setLocation(SWTUtil::calculateCenter(popup->getSize(), m_shell->getBounds()));
    popup->open();
    m_sharePopup = popup;
}

// Returns the popup only while it exists and is not disposed; otherwise null.
tk::Shell* LBApp::getSharePopup() const {
    auto popup = m_sharePopup.lock();
    return popup && !popup->isDisposed() ? popup.get() : nullptr;
}

}  // namespace portal
