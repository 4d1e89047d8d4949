// The tracker window of each edition as a user sees it: containers, layout
// on resize, buttons, menus with their accelerators, titles, the stored
// geometry of the Farhaven window and the pages shown at start.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include <thread>

#include "foundation/EnvUtil.h"
#include "platform/toolkit/Shell.h"
#include "tests/tracker/ui/WindowFixture.h"
#include "tracker/ui/BaseDialog.h"
#include "tracker/ui/RLAppLanternbay.h"

namespace {

using namespace rltest;
using tracker::ui::BaseRLApp;

// Each test starts from the same earlier run: one scripted program, "American", and the settings
// that prepareSettings saves for it. prepareSettings also switches the app type to Farhaven and
// zeroes launchReports, so counts taken later cover only the test's own launch.
class WindowLayoutTest : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        adapters.add("American", nullptr);
        // One user, Alice, with a single American account whose stored balance "1500" is what the
        // start page later shows as "1,500".
        prepareSettings({{"Alice", {{"American", "alice1", "pw", "", std::string("1500")}}}});
    }

    // The window's controls for a client area, as the layout rules place
    // them.
    void expectLayout(int panelWidth, int panelHeight) {
        // All expected bounds come from the client area, so the same check holds after any resize.
        const tk::Rectangle area = window->getComposite()->getClientArea();
        const int w = area.width;
        const int h = area.height;
        // The progress bar always takes the full width and the bottom 16 pixels. For example, a
        // 600 x 400 area puts it at (0, 384, 600, 16).
        EXPECT_EQ(window->getProgressBar()->getBounds(), (tk::Rectangle{0, h - 16, w, 16}));
        // The browser keeps a 3-pixel margin at the left and top. The 6 pixels taken off its width
        // and the 9 taken off its height (beyond the bar and panel) leave 3 pixels on the right
        // and a 6-pixel gap above the panel or bar.
        EXPECT_EQ(window->getBrowser()->getLocation(), (tk::Point{3, 3}));
        // A panel width of 0 stands for editions with no button panel at all, where the browser
        // reaches down to the bar.
        if (panelWidth == 0) {
            EXPECT_EQ(window->getButtons(), nullptr);
            EXPECT_EQ(window->getBrowser()->getSize(), (tk::Point{w - 6, h - 16 - 9}));
            return;
        }
        // ASSERT rather than EXPECT, because the next lines dereference the panel.
        ASSERT_NE(window->getButtons(), nullptr);
        // The panel is centred and sits 6 pixels above the bar. With a 600 x 400 area and a 272 x
        // 72 panel it is at (164, 306), and the browser is 594 x 303, ending exactly at the
        // panel's top.
        EXPECT_EQ(window->getButtons()->getBounds(),
                  (tk::Rectangle{(w - panelWidth) / 2, h - panelHeight - 16 - 6, panelWidth, panelHeight}));
        EXPECT_EQ(window->getBrowser()->getSize(), (tk::Point{w - 6, h - panelHeight - 16 - 9}));
    }

    // Flattens the menu bar one level deep: each top item's text, then its items indented by two
    // spaces, with a separator written as "-".
    std::vector<std::string> menuTexts() {
        std::vector<std::string> out;
        for (tk::MenuItem* top : window->getMenu()->getItems()) {
            out.push_back(top->getText());
            for (tk::MenuItem* item : top->getMenu()->getItems()) {
                out.push_back("  " + ((item->getStyle() & tk::SEPARATOR) ? std::string("-") : item->getText()));
            }
        }
        return out;
    }
};

TEST_F(WindowLayoutTest, FarhavenHasItsOwnShellWithButtonsAndFollowsResizes) {
    BaseRLApp& app = open(BaseRLApp::APP_TYPE_FARHAVEN);
    // A second show after open, which already showed the window, must leave the same shell in
    // place.
    window->show();
    auto* shell = dynamic_cast<tk::Shell*>(app.getComposite());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(BaseRLApp::getShell(), shell);
    EXPECT_EQ(app.getMenuAndDialogShell(), shell);
    EXPECT_EQ(shell->getMenuBar(), app.getMenu());
    EXPECT_EQ(shell->getText(), "Roamledger - www.roamledger.example");
    EXPECT_TRUE(shell->getVisible());
    // 272 = 8 + 124 + 8 + 124 + 8 for two button columns, and 72 = 12 + 24 + 4 + 24 + 8 for two
    // rows.
    expectLayout(272, 72);

    // resizeByUser goes through the driver as a user resize would, so the window's resize handling
    // re-runs the layout.
    ASSERT_TRUE(driver.resizeByUser(*shell, 900, 700));
    expectLayout(272, 72);
    // Smaller than the buttons: the rules' negative values go to the toolkit
    // as they are.
    ASSERT_TRUE(driver.resizeByUser(*shell, 150, 120));
    const tk::Rectangle area = shell->getClientArea();
    // At a client width of 150 the centred x is (150 - 272) / 2 = -61. It is passed on unclamped,
    // while the browser height is only compared after clamping at zero.
    EXPECT_EQ(app.getButtons()->getLocation().x, (area.width - 272) / 2);
    EXPECT_LT(app.getButtons()->getLocation().x, 0);
    EXPECT_EQ(app.getBrowser()->getSize().y, std::max(0, area.height - 72 - 16 - 9));

    // Buttons of this edition: four, 124 x 24.
    EXPECT_EQ(app.getSetupButton()->getBounds(), (tk::Rectangle{8, 12, 124, 24}));
    EXPECT_EQ(app.getOptionsButton()->getBounds(), (tk::Rectangle{8, 40, 124, 24}));
    EXPECT_EQ(app.getUpdateButton()->getBounds(), (tk::Rectangle{140, 12, 124, 24}));
    ASSERT_NE(app.getBugButton(), nullptr);
    EXPECT_EQ(app.getBugButton()->getBounds(), (tk::Rectangle{140, 40, 124, 24}));
    EXPECT_EQ(app.getSetupButton()->getText(), "Users && Accounts");
    EXPECT_EQ(app.getOptionsButton()->getText(), "Options");
    EXPECT_EQ(app.getUpdateButton()->getText(), "Retrieve All Accounts");
    EXPECT_EQ(app.getBugButton()->getText(), "Contact Us");
    // Only the update button is bold, which sets it apart as the main action.
    EXPECT_EQ(app.getUpdateButton()->getFont().getFontData().style & tk::BOLD, tk::BOLD);
    EXPECT_EQ(app.getSetupButton()->getFont().getFontData().style & tk::BOLD, 0);
}

TEST_F(WindowLayoutTest, PortalEditionIsATrimlessShellOverItsHost) {
    // Constructor arguments are display, host, width, height, x and y, then the host id. A null
    // display and host make init fail, but construction still returns an object.
    auto lanternbay = std::make_unique<tracker::ui::RLAppLanternbay>(nullptr, nullptr, 581, 500, 133, 20, "");
    // Without a host the window cannot be built; the failure is logged.
    EXPECT_TRUE(logged("Could not initialize app"));
    // Dropped before the real window is built, so the two windows never exist together.
    lanternbay.reset();

    host = tk::make<tk::Shell>(&display, tk::SHELL_TRIM);
    host->setBounds(50, 60, 1000, 800);
    host->open();
    window = std::make_unique<tracker::ui::RLAppLanternbay>(&display, host.get(), 581, 500, 133, 20, "guid-1");
    auto* own = dynamic_cast<tk::Shell*>(window->getComposite());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getParentShell(), host.get());
    EXPECT_EQ(own->getStyle() & tk::NO_TRIM, tk::NO_TRIM);
    EXPECT_TRUE(own->isInsideParent());
    EXPECT_EQ(own->getText(), "Lanternbay");
    // The trimless shell takes exactly the size and offset given to the constructor, inside the
    // host's client area.
    EXPECT_EQ(own->getBounds(), (tk::Rectangle{133, 20, 581, 500}));
    EXPECT_TRUE(own->getVisible());
    // The static shell is the host, while menus and dialogs go to the edition's own shell, as the
    // next checks show.
    EXPECT_EQ(BaseRLApp::getShell(), host.get());
    EXPECT_EQ(BaseRLApp::getParentUUID(), "guid-1");
    EXPECT_EQ(window->getMenuAndDialogShell(), own);
    EXPECT_EQ(own->getMenuBar(), window->getMenu());
    // 428 = 8 + 3 × 132 + 2 × 8 + 8 for a single row of three buttons, and 44 = 12 + 24 + 8.
    expectLayout(428, 44);
    EXPECT_EQ(window->getSetupButton()->getBounds(), (tk::Rectangle{8, 12, 132, 24}));
    EXPECT_EQ(window->getOptionsButton()->getBounds(), (tk::Rectangle{148, 12, 132, 24}));
    EXPECT_EQ(window->getUpdateButton()->getBounds(), (tk::Rectangle{288, 12, 132, 24}));
    EXPECT_EQ(window->getBugButton(), nullptr);

    // A smaller size keeps the panel at 428 x 44 and only moves and shrinks the rest.
    window->setSize(600, 300);
    expectLayout(428, 44);
    // The portal shows the results page at start and writes the
    // abbreviations page.
    settle();
    EXPECT_EQ(browserRecord().url, fileUrl("Roamledger.html"));
    EXPECT_TRUE(fileExists(dir.file("Roamledger-Abbr.html")));
}

TEST_F(WindowLayoutTest, BrandedEditionsArePanelsWithoutButtons) {
    // open makes a fresh host on each pass, so each edition is checked against its own parent.
    for (int type : {BaseRLApp::APP_TYPE_BRTW, BaseRLApp::APP_TYPE_ROAMBAY}) {
        SCOPED_TRACE(type);
        BaseRLApp& app = open(type);
        EXPECT_EQ(dynamic_cast<tk::Shell*>(app.getComposite()), nullptr);
        EXPECT_EQ(app.getComposite()->getParent(), host.get());
        EXPECT_EQ(app.getComposite()->getStyle() & tk::BORDER, 0);
        EXPECT_EQ(app.getBrowser()->getStyle() & tk::BORDER, tk::BORDER);
        EXPECT_EQ(app.getMenuAndDialogShell(), host.get());
        EXPECT_EQ(host->getMenuBar(), app.getMenu());
        EXPECT_EQ(app.getUpdateButton(), nullptr);
        // Sets the size open already gave, so the layout is checked for the size the host uses.
        app.setSize(700, 400);
        expectLayout(0, 0);
        app.setLocation(15, 316);
        EXPECT_EQ(app.getComposite()->getLocation(), (tk::Point{15, 316}));

        // Only the Options item follows the running state here.
        app.enableSetupAndOptions(false);
        EXPECT_FALSE(app.getOptionsMenuItem()->getEnabled());
        EXPECT_TRUE(app.getSetupMenuItem()->getEnabled());
        app.enableSetupAndOptions(true);
        EXPECT_TRUE(app.getOptionsMenuItem()->getEnabled());

        // Branded editions build the pages but leave the showing to their
        // wrapper, and write the abbreviations page.
        settle();
        EXPECT_EQ(browserRecord().url, "");
        EXPECT_TRUE(fileExists(dir.file("Roamledger.html")));
        EXPECT_TRUE(fileExists(dir.file("Roamledger-Abbr.html")));
        // The window is dropped first, so the static shell is seen to outlive the window and last
        // until the host itself is disposed.
        window.reset();
        EXPECT_EQ(BaseRLApp::getShell(), host.get());
        host->dispose();
        // A shell that is gone is not reachable through the statics.
        EXPECT_EQ(BaseRLApp::getShell(), nullptr);
        // Removed so the next edition's pass must write the abbreviations page itself instead of
        // finding the previous one.
        std::remove(dir.file("Roamledger-Abbr.html").c_str());
    }
}

TEST_F(WindowLayoutTest, MenusCarryTheirTextsAndAccelerators) {
    BaseRLApp& app = open(BaseRLApp::APP_TYPE_FARHAVEN);
    app.show();
    EXPECT_EQ(menuTexts(), (std::vector<std::string>{
                               "&File",
                               "  &Save as HTML...\tCtrl+S",
                               "  -",
                               "  Pa&ge Setup...\tCtrl+G",
                               "  &Print...\tCtrl+P",
                               "  Pri&nt Preview...\tCtrl+N",
                               "  -",
                               "  E&xit\tCtrl+Q",
                               "&Setup",
                               "  &Users && Accounts\tCtrl+U",
                               "  Op&tions\tCtrl+T",
                               "  -",
                               "  &Backup Users, Accounts, && Options...\tCtrl+B",
                               "&Help",
                               "  Fr&equently Asked Questions (Web)\tCtrl+E",
                               "  &Website\tCtrl+W",
                               "  Contact Us, &Report a Problem, Request a Feature...\tCtrl+R",
                               "  Ab&out\tCtrl+O",
                           }));
    // The Farhaven composite is its own shell, as the first test confirms with dynamic_cast.
    auto* shell = static_cast<tk::Shell*>(app.getComposite());
    // The browser commands prompt the user.
    settle();
    for (auto [letter, command] : {std::pair{'S', 4}, {'G', 8}, {'P', 6}, {'N', 7}}) {
        ASSERT_TRUE(driver.pressAccelerator(*shell, tk::CTRL | letter)) << letter;
        const auto& commands = browserRecord().log;
        // Each accelerator must leave its own command, with the value 1 after it, as the browser's
        // last log entry.
        EXPECT_EQ(commands.back(), "command " + std::to_string(command) + " 1") << letter;
    }
    // The two web pages of the Help menu open in the user's browser.
    ASSERT_TRUE(driver.pressAccelerator(*shell, tk::CTRL | 'E'));
    ASSERT_TRUE(driver.pressAccelerator(*shell, tk::CTRL | 'W'));
    // The addresses may come from another thread in either order, so the test waits for two and
    // sorts them.
    auto urls = opened.waitFor(2);
    std::sort(urls.begin(), urls.end());
    EXPECT_EQ(urls, (std::vector<std::string>{"https://www.roamledger.example/",
                                              "https://www.roamledger.example/support/"}));
    // The items and buttons open their dialogs, each modal until it is
    // closed and dropped once it is.
    auto opensDialog = [&](const std::function<bool()>& act, const std::string& title) {
        ASSERT_TRUE(act()) << title;
        ASSERT_EQ(app.getDialogs().size(), 1u) << title;
        tk::Shell* dialog = app.getDialogs()[0]->getShell();
        EXPECT_EQ(dialog->getText(), title);
        EXPECT_TRUE(dialog->getVisible());
        EXPECT_FALSE(act()) << "the window is blocked while " << title << " is open";
        ASSERT_TRUE(driver.closeBox(*dialog));
        // The close is handled through posted work, so the dialog list is only empty after the
        // display has run it.
        settle();
        EXPECT_TRUE(app.getDialogs().empty()) << title;
    };
    const std::string setup = "Roamledger - Users & Accounts";
    opensDialog([&] { return driver.pressAccelerator(*shell, tk::CTRL | 'U'); }, setup);
    opensDialog([&] { return driver.click(*app.getSetupButton()); }, setup);
    const std::string options = "Roamledger - Options";
    const std::string contact = "Roamledger - Contact Us, Report a Problem, Request a Feature";
    opensDialog([&] { return driver.pressAccelerator(*shell, tk::CTRL | 'T'); }, options);
    opensDialog([&] { return driver.pressAccelerator(*shell, tk::CTRL | 'R'); }, contact);
    opensDialog([&] { return driver.pressAccelerator(*shell, tk::CTRL | 'O'); }, "About Roamledger");
    opensDialog([&] { return driver.click(*app.getOptionsButton()); }, options);
    opensDialog([&] { return driver.click(*app.getBugButton()); }, contact);
    // No message box appeared along the way, and no path asked the process to end.
    EXPECT_TRUE(driver.shownDialogs().empty());
    EXPECT_TRUE(endStatuses.empty());
}

TEST_F(WindowLayoutTest, FarhavenTakesItsStoredBoundsOrCentresItself) {
    tracker::BasePreferences::setStringPreference("OptWindowX", "150");
    tracker::BasePreferences::setStringPreference("OptWindowY", "300");
    // The stored size is far larger than any screen. With the stored position it still yields a
    // 600 x 480 window at (10, 20), not the stored values.
    tracker::BasePreferences::setStringPreference("OptWindowWidth", "9000");
    tracker::BasePreferences::setStringPreference("OptWindowHeight", "7200");
    RLPreferences::savePrefs();
    open(BaseRLApp::APP_TYPE_FARHAVEN);
    EXPECT_EQ(window->getComposite()->getBounds(), (tk::Rectangle{10, 20, 600, 480}));
    // The first window is dropped, so the second open reads the settings afresh and builds a new
    // shell.
    window.reset();

    // A stored position of 0, 0 makes the window centre itself, for example at (212, 144) on a
    // 1024 x 768 screen.
    tracker::BasePreferences::setStringPreference("OptWindowX", "0");
    tracker::BasePreferences::setStringPreference("OptWindowY", "0");
    RLPreferences::savePrefs();
    open(BaseRLApp::APP_TYPE_FARHAVEN);
    const tk::Rectangle screen = display.getBounds();
    EXPECT_EQ(window->getComposite()->getBounds(),
              (tk::Rectangle{(screen.width - 600) / 2, (screen.height - 480) / 2, 600, 480}));
}

TEST_F(WindowLayoutTest, StartShowsTheResultsPageWithTheAccountsOfTheSettings) {
    // The icon is copied from the source tree into the temporary folder where the window looks for
    // it. The missing-icon test leaves it out.
    writeFile(dir.file("Roamledger.ico"), readFile(sourceDir() + "/resources/images/Roamledger.ico"));
    BaseRLApp& app = open(BaseRLApp::APP_TYPE_FARHAVEN);
    app.show();
    settle();
    EXPECT_EQ(BaseRLApp::getAppType(), BaseRLApp::APP_TYPE_FARHAVEN);
    EXPECT_EQ(browserRecord().url, fileUrl("Roamledger.html"));
    EXPECT_TRUE(browserRecord().found);
    EXPECT_NE(browserRecord().text.find("Alice"), std::string::npos);
    // The stored "1500" appears with a thousands separator on the results page.
    EXPECT_NE(browserRecord().text.find("1,500"), std::string::npos);
    for (const char* name : {"Roamledger.css", "Roamledger.js", "Roamledger-Summary.html"}) {
        EXPECT_TRUE(fileExists(dir.file(name))) << name;
    }
    // The Farhaven edition writes no in-progress page and no abbreviations
    // page at start.
    EXPECT_FALSE(fileExists(dir.file("Roamledger-Interstitial.html")));
    EXPECT_FALSE(fileExists(dir.file("Roamledger-Abbr.html")));
    ASSERT_NE(app.getIcon(), nullptr);
    EXPECT_EQ(static_cast<tk::Shell*>(app.getComposite())->getImage(), app.getIcon());
    // prepareSettings zeroed the count, so exactly one stats report comes from this launch.
    EXPECT_EQ(launchReports.load(), 1);
    EXPECT_EQ(app.getProgressBar()->getMaximum(), 1);
    EXPECT_EQ(app.getProgressBar()->getSelection(), 0);
    EXPECT_TRUE(logged("Launched"));
    // The log path is relative to the work folder; TearDown puts the earlier path back.
    EXPECT_EQ(foundation::Logger::getLogFilePath(), "Roamledger.log");
    // The results folder in both spellings the pages' addresses use.
    EXPECT_EQ(app.getResultsDir(), dir.path() + "/");
    // The alternate spelling of the results folder must appear inside the file URL of the results
    // page.
    EXPECT_NE(fileUrl("Roamledger.html").find(app.getResultsDirAlt()), std::string::npos);
}

TEST_F(WindowLayoutTest, ReportsLearnTheScreenAndTitleBarFromTheWindow) {
    tk::headless::Screen screen;
    screen.bounds = {0, 0, 1600, 1200};
    screen.titleBarHeight = 30;
    // The screen is set before open, so the window reads these values while it is built.
    tk::headless::setScreen(display, screen);
    open(BaseRLApp::APP_TYPE_FARHAVEN);
    EXPECT_EQ(foundation::EnvUtil::getResolution(), "1600x1200");
    EXPECT_EQ(foundation::EnvUtil::getTitleBarHeight(), 30);
    // Other threads get the window's last look.
    std::string resolution;
    int titleBar = 0;
    // The values are read on another thread and joined before the checks, so they must come from
    // what the window stored, not from a query on the UI thread.
    std::thread reporter([&] {
        resolution = foundation::EnvUtil::getResolution();
        titleBar = foundation::EnvUtil::getTitleBarHeight();
    });
    reporter.join();
    EXPECT_EQ(resolution, "1600x1200");
    EXPECT_EQ(titleBar, 30);
    // The headless backend has no web engine to name.
    EXPECT_EQ(foundation::EnvUtil::getIEVersion(), "Unknown");
}

TEST_F(WindowLayoutTest, AMissingIconDoesNotStopTheWindow) {
    BaseRLApp& app = open(BaseRLApp::APP_TYPE_FARHAVEN);
    // No icon was copied into the work folder, so loading fails, the failure is logged and the
    // build carries on.
    EXPECT_EQ(app.getIcon(), nullptr);
    EXPECT_TRUE(logged("Unable to load icon Roamledger.ico"));
    EXPECT_FALSE(logged("Could not initialize app"));
    EXPECT_NE(app.getProgressBar(), nullptr);
}

TEST_F(WindowLayoutTest, AFirstStartWithoutSettingsOpensWithTheDefaultUser) {
    // The file prepareSettings just wrote is deleted, so this start finds no settings at all.
    std::remove(dir.file("Roamledger.settings").c_str());
    BaseRLApp& app = open(BaseRLApp::APP_TYPE_FARHAVEN);
    app.show();
    settle();
    EXPECT_TRUE(driver.shownDialogs().empty());
    // Without settings, a single default user named "Main User" is created, and no dialog asks for
    // one.
    EXPECT_EQ(RLPreferences::getUserCount(), 1);
    EXPECT_EQ(RLPreferences::getDisplayNameForUser(0), "Main User");
    EXPECT_EQ(browserRecord().url, fileUrl("Roamledger.html"));
    EXPECT_FALSE(logged("Could not initialize app"));
}

}  // namespace
