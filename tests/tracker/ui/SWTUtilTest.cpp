// The tracker window's statics and the user-interface helpers: catalogue
// message boxes, colours, placement and the outside-link rules.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "foundation/HostTable.h"
#include "platform/toolkit/headless/Headless.h"
#include "tests/support/LogCapture.h"
#include "tests/support/OpenedUrls.h"
#include "tests/support/TempWorkDir.h"

#include "platform/toolkit/TestDriver.h"
#include "platform/toolkit/Toolkit.h"
#include "tracker/core/BaseEngine.h"
#include "tracker/ui/BaseRLApp.h"
#include "tracker/ui/SWTUtil.h"

using tracker::ui::BaseRLApp;
using tracker::ui::SWTUtil;

// Each of types 0 to 3 turns on exactly one edition test, types 2 and 3 also count as branded, and
// an unknown type such as 7 matches none of them.
TEST(BaseRLAppStatics, EditionTestsFollowTheApplicationType) {
    struct Case {
        int type;
        bool lanternbay, farhaven, brtw, roambay, branded;
    };
    const Case cases[] = {{0, true, false, false, false, false},
                          {1, false, true, false, false, false},
                          {2, false, false, true, false, true},
                          {3, false, false, false, true, true},
                          {7, false, false, false, false, false}};
    for (const Case& c : cases) {
        // The application type is static, so it carries over into every later test in the same
        // process.
        BaseRLApp::setAppType(c.type);
        EXPECT_EQ(BaseRLApp::getAppType(), c.type);
        EXPECT_EQ(BaseRLApp::isAppTypeLanternbay(), c.lanternbay) << c.type;
        EXPECT_EQ(BaseRLApp::isAppTypeFarhaven(), c.farhaven) << c.type;
        EXPECT_EQ(BaseRLApp::isAppTypeBRTW(), c.brtw) << c.type;
        EXPECT_EQ(BaseRLApp::isAppTypeRoambay(), c.roambay) << c.type;
        EXPECT_EQ(BaseRLApp::isAppTypeBranded(), c.branded) << c.type;
    }
    // Puts back the edition that case 0 shows to be Lanternbay, so later tests do not see type 7
    // left over.
    BaseRLApp::setAppType(BaseRLApp::APP_TYPE_LANTERNBAY);
}

TEST(SWTUtilBoxes, TitleIsTheApplicationNameThenTheCatalogueText) {
    tk::Display display("headless");
    auto shell = tk::make<tk::Shell>(&display, tk::SHELL_TRIM);
    tk::TestDriver driver(display);

    // The driver's answer is queued before the box opens, and the next box shown takes it as its
    // result.
    driver.answerButton(tk::NO);
    // Both the title and the message here are catalogue keys; the title comes out as the
    // application name, " - ", then the catalogue text, as the check on shown[0].title expects.
    EXPECT_EQ(SWTUtil::showMessageBoxAllKeys(shell.get(), "PropertiesPrefPersist.PreviousUser1", "Roamledger",
                                             "PropertiesPrefPersist.PreviousUser2",
                                             tk::ICON_QUESTION | tk::YES | tk::NO),
              tk::NO);
    driver.answerButton(tk::OK);
    // Only the title is a catalogue key; the message text is shown unchanged, with its CRLF pairs
    // kept.
    EXPECT_EQ(SWTUtil::showMessageBoxTitleKey(shell.get(), "Some text\r\n\r\nmore", "Roamledger",
                                              "PropertiesPrefPersist.NotSaveSettings3", tk::ICON_ERROR | tk::OK),
              tk::OK);

    // Each shown box is recorded in order, with the style bits passed through untouched.
    const auto& shown = driver.shownDialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Roamledger - Previous User Check");
    EXPECT_EQ(shown[0].message, "Have you previously setup Roamledger users and accounts on this computer?");
    EXPECT_EQ(shown[0].style, tk::ICON_QUESTION | tk::YES | tk::NO);
    EXPECT_EQ(shown[1].title, "Roamledger - Unable to Save Settings");
    EXPECT_EQ(shown[1].message, "Some text\r\n\r\nmore");
    // No script errors means each queued answer was taken by a box.
    EXPECT_TRUE(driver.scriptErrors().empty());
}

TEST(SWTUtilBoxes, WithoutAShellTheAnswerIsThatOfAClosedBox) {
    // With no shell nothing is shown: YES|NO gives NO, OK alone gives OK, and OK|CANCEL gives
    // CANCEL.
    EXPECT_EQ(SWTUtil::showMessageBox(nullptr, "t", "x", tk::ICON_QUESTION | tk::YES | tk::NO), tk::NO);
    EXPECT_EQ(SWTUtil::showMessageBox(nullptr, "t", "x", tk::ICON_ERROR | tk::OK), tk::OK);
    EXPECT_EQ(SWTUtil::showMessageBox(nullptr, "t", "x", tk::OK | tk::CANCEL), tk::CANCEL);
}

TEST(SWTUtilBoxes, ABoxAskedForOffTheWindowThreadIsNotShown) {
    tk::Display display("headless");
    auto shell = tk::make<tk::Shell>(&display, tk::SHELL_TRIM);
    tk::TestDriver driver(display);
    driver.answerButton(tk::YES);
    int answer = -1;
    // The call runs on a thread other than the display's, so the queued YES is never used.
    std::thread worker([&] {
        answer = SWTUtil::showMessageBox(shell.get(), "t", "x", tk::ICON_QUESTION | tk::YES | tk::NO);
    });
    // Joining before reading answer makes the worker's write visible to this thread.
    worker.join();
    // Off the window thread the result is that of a closed YES|NO box, and no dialog is recorded.
    EXPECT_EQ(answer, tk::NO);
    EXPECT_TRUE(driver.shownDialogs().empty());
}

TEST(SWTUtilColours, HexTextsAndComponentsGoBothWays) {
    // Each component becomes two uppercase hex digits, red first: 5 gives "05", 0 gives "00", 255
    // gives "FF".
    EXPECT_EQ(SWTUtil::rgbToHexString(tk::RGB{5, 0, 255}), "0500FF");
    EXPECT_EQ(SWTUtil::hexToRGB("0500FF"), (tk::RGB{5, 0, 255}));
    // Lowercase digits are accepted: "dd" is 221, "ee" is 238, "ff" is 255.
    EXPECT_EQ(SWTUtil::hexToRGB("ddeeff"), (tk::RGB{221, 238, 255}));
    EXPECT_EQ(SWTUtil::convertIntToHex(0), "00");
    EXPECT_EQ(SWTUtil::convertIntToHex(10), "0A");
    EXPECT_EQ(SWTUtil::convertIntToHex(255), "FF");
    // An empty text, five or seven digits, a non-hex letter and a leading '#' each throw
    // invalid_argument.
    for (const char* bad : {"", "12345", "1234567", "GG0000", "#00000"}) {
        EXPECT_THROW(SWTUtil::hexToRGB(bad), std::invalid_argument) << bad;
    }
    EXPECT_EQ(SWTUtil::getColor(1, 2, 3), tk::Color(1, 2, 3));
    // A display exists before the named-colour lookup; the three-number form needs none.
    tk::Display display("headless");
    EXPECT_EQ(SWTUtil::getColor(tk::COLOR_RED), tk::Color(255, 0, 0));
}

TEST(SWTUtilPlacement, CentresAndBoldsLikeTheWindowNeeds) {
    // x is area.x + (area.width - width) / 2 = 10 + 800 / 2 = 410, and y is 20 + 700 / 2 = 370.
    EXPECT_EQ(SWTUtil::calculateCenter({200, 100}, {10, 20, 1000, 800}), (tk::Point{410, 370}));
    // Larger than the area: left of and above it.
    EXPECT_EQ(SWTUtil::calculateCenter({1200, 900}, {0, 0, 1000, 800}), (tk::Point{-100, -50}));
    // (10 - 3) / 2 is 3.5, truncated by integer division to 3; the larger window above gives (1000
    // - 1200) / 2 = -100.
    EXPECT_EQ(SWTUtil::calculateCenter({3, 3}, {0, 0, 10, 10}), (tk::Point{3, 3}));

    tk::Display display("headless");
    auto shell = tk::make<tk::Shell>(&display, tk::SHELL_TRIM);
    shell->setSize(300, 200);
    // The shell's own size is centred: (1280 - 300) / 2 = 490 and (1024 - 200) / 2 = 412.
    SWTUtil::centerComposite(*shell, {0, 0, 1280, 1024});
    EXPECT_EQ(shell->getLocation(), (tk::Point{490, 412}));
    // After this call the shell no longer offers its size commands.
    SWTUtil::removeSizeMenuItemsFromShell(*shell);
    EXPECT_FALSE(shell->hasSizeCommands());

    auto button = tk::make<tk::Button>(shell, tk::PUSH);
    button->setFont(tk::Font("Sans", 9, tk::ITALIC));
    // The font keeps its name, its height and the italic bit, and only gains the bold bit.
    SWTUtil::boldFontOnControl(*button);
    EXPECT_EQ(button->getFont(), tk::Font("Sans", 9, tk::ITALIC | tk::BOLD));
}

// Captures the working folder, the log and every address handed to the desktop, so nothing is
// really opened.
TEST(SWTUtilOutside, BlankPagesAndTheTrackingImageNeverOpen) {
    rltest::TempWorkDir dir;
    rltest::LogCapture log;
    rltest::OpenedUrls opened;
    // An address that begins with about:blank still counts when a fragment follows, while a
    // shorter prefix does not.
    EXPECT_TRUE(SWTUtil::isURLForAboutBlank("about:blank"));
    EXPECT_TRUE(SWTUtil::isURLForAboutBlank("about:blank#top"));
    EXPECT_FALSE(SWTUtil::isURLForAboutBlank("about:blan"));
    SWTUtil::navigateExternally("about:blank");
    SWTUtil::navigateExternally("about:blank?x=1");
    // Neither the tracking image address from the host table nor the javascript address is opened.
    SWTUtil::navigateExternally(foundation::HostTable::get("AdTracking.image"));
    SWTUtil::navigateExternally("javascript:alert(1)");
    SWTUtil::navigateExternally("http://www.example.com/a?b=c&d=e");
    // Only the http address reaches the desktop, with its query kept whole.
    EXPECT_EQ(opened.waitFor(1), (std::vector<std::string>{"http://www.example.com/a?b=c&d=e"}));
    // Exactly the two about:blank calls are logged with this text.
    EXPECT_EQ(log.count("Not navigating externally to blank page"), 2u);
    EXPECT_TRUE(log.contains("navigateExternally: http://www.example.com/a?b=c&d=e"));
    EXPECT_TRUE(log.contains("Not navigating externally to javascript:alert(1)"));
}

TEST(SWTUtilOutside, PopupBrowsersKeepOnlyTheirOwnPagesAndAds) {
    rltest::OpenedUrls opened;
    tk::Display display("headless");
    tk::TestDriver driver(display);
    auto shell = tk::make<tk::Shell>(&display, tk::SHELL_TRIM);
    auto browser = tk::make<tk::Browser>(shell, tk::NONE);
    shell->open();
    // Links are only intercepted once this is set; the prefix picks which file pages stay in the
    // browser.
    SWTUtil::launchBrowserLinksExternally(*browser, "Roamledger-");
    // followLink gives true when the browser keeps the navigation itself.
    EXPECT_TRUE(driver.followLink(*browser, "file:///x/Roamledger-Popup.html"));
    EXPECT_TRUE(driver.followLink(*browser, "file:///x/brtw/ad-300x250-details.html", false));
    EXPECT_TRUE(driver.followLink(*browser, foundation::HostTable::get("AdServer2.site") + "banner?id=4"));
    // An advertising server's address anywhere in the address keeps it in.
    EXPECT_TRUE(driver.followLink(*browser, "https://click.example.net/r?to=" +
                                                foundation::HostTable::get("AdServer3.site") + "offer"));
    // Refused links give false and are handed to the desktop instead, as the opened list checked
    // below shows.
    EXPECT_FALSE(driver.followLink(*browser, "https://www.example.com/ads1.roamledger.example/banner"));
    EXPECT_FALSE(driver.followLink(*browser, "https://www.example.com/deal"));
    auto outside = opened.waitFor(2);
    // Sorted because the two desktop openings are not checked in arrival order.
    std::sort(outside.begin(), outside.end());
    EXPECT_EQ(outside, (std::vector<std::string>{"https://www.example.com/ads1.roamledger.example/banner",
                                                 "https://www.example.com/deal"}));

    // The browser commands reach the browser with their option.
    EXPECT_TRUE(SWTUtil::oleExecNoArgs(*browser, 6, 1));
    // The headless record's last log entry is the command as the browser received it.
    EXPECT_EQ(tk::headless::browserRecord(*browser).log.back(), "command 6 1");
}

TEST(SWTUtilOutside, ALocalPageIsAFileAddressUnderTheFolder) {
    const std::string folder = "/opt/rl/content/";
    // A page is local only as a file address with no host or localhost whose decoded path lies
    // under the folder; query and fragment are ignored. A matching folder name in an http query or
    // path, a ".." step, an encoded slash, a sibling folder sharing the prefix, another host and a
    // javascript address all give false.
    const std::pair<std::string, bool> cases[] = {
        {"file:///opt/rl/content/weatherbug.html?zip=1#top", true},
        {"file://localhost/opt/rl/content/sub/a%20b.html", true},
        {"http://evil.example/?/opt/rl/content/", false},
        {"http://evil.example/opt/rl/content/x.html", false},
        {"file:///opt/rl/content/../Roamledger.settings", false},
        {"file:///opt/rl/content%2F..%2FRoamledger.html", false},
        {"file:///opt/rl/contented/x.html", false},
        {"file://otherhost/opt/rl/content/x.html", false},
        {"javascript:'file:///opt/rl/content/'", false},
    };
    // Streaming the address names the failing case in the test output.
    for (const auto& [url, local] : cases) EXPECT_EQ(SWTUtil::isLocalPageUnder(url, folder), local) << url;
}

TEST(SWTUtilOutside, OnlyThePagesTheTrackerWritesOpenWithTheDesktop) {
    namespace fs = std::filesystem;
    rltest::TempWorkDir dir;
    rltest::LogCapture log;
    rltest::OpenedUrls opened;
    // Made canonical so that the folder text matches the canonical file addresses expected further
    // down.
    const std::string folder = fs::canonical(dir.path()).string();
    rltest::writeFile(dir.file("Roamledger.html"), "<html>results</html>");
    rltest::writeFile(dir.file("Roamledger-Summary.html"), "<html>summary</html>");
    rltest::writeFile(dir.file("Lanternbay"), "#!/bin/sh\n");
    rltest::writeFile(dir.file("a b&c.html"), "x");
    fs::create_directory(dir.file("sub"));
    rltest::writeFile(dir.file("sub/Roamledger.html"), "x");
    const std::string elsewhere = rltest::makeTempDirectory("rl-elsewhere-");
    rltest::writeFile(elsewhere + "/secret.html", "secret");
    // The links point out of the folder: a plain file, a file carrying a result page's name, and a
    // whole folder.
    ASSERT_EQ(::symlink((elsewhere + "/secret.html").c_str(), dir.file("escape.html").c_str()), 0);
    ASSERT_EQ(::symlink((elsewhere + "/secret.html").c_str(), dir.file("Roamledger-Popup.html").c_str()), 0);
    ASSERT_EQ(::symlink(elsewhere.c_str(), dir.file("out").c_str()), 0);
    const std::string elsewhereName = fs::path(elsewhere).filename().string();

    // Each address should be refused once with the same log text, so the count must equal the
    // list's length.
    const std::vector<std::string> refused = {
        "file://" + folder + "/Lanternbay",                            // a program of the install folder
        "file://" + folder + "/a%20b%26c.html",                        // a file the tracker did not write
        "file://" + folder + "/sub/Roamledger.html",                   // a result page's name elsewhere
        "file://" + folder + "/Roamledger-Popup.html",                 // a result page's name linked out
        "file://" + elsewhere + "/secret.html",
        "file://" + folder + "/escape.html",                           // a link out of the folder
        "file://" + folder + "/out/secret.html",                       // through a linked folder
        "file://" + folder + "/sub/../../" + elsewhereName + "/secret.html",  // ".." out of it
        "file://" + folder + "/%2E%2E/" + elsewhereName + "/secret.html",
        "file:///etc/passwd",
        "file://" + folder + "/Missing.html",
        "file://" + folder + "/sub",                                   // no regular file
        "file://otherhost" + folder + "/Roamledger-Summary.html",      // another machine's file
        "FILE:relative.html",
    };
    for (const std::string& url : refused) SWTUtil::navigateExternally(url);
    EXPECT_EQ(log.count("not a page of the tracker"), refused.size());

    // The tracker's own file address for its results page is opened.
    SWTUtil::navigateExternally(tracker::BaseEngine::toFileURL(dir.file("Roamledger.html")));
    // A localhost host, a ".." that stays inside the folder, a query and a fragment are all
    // accepted, and the page opens as a plain file address without them.
    SWTUtil::navigateExternally("file://localhost" + folder + "/sub/../Roamledger-Summary.html?x=1#top");
    auto urls = opened.waitFor(2);
    std::sort(urls.begin(), urls.end());
    EXPECT_EQ(urls, (std::vector<std::string>{"file://" + folder + "/Roamledger-Summary.html",
                                              "file://" + folder + "/Roamledger.html"}));
    // The outside folder was made apart from the work folder, so it is removed here.
    fs::remove_all(elsewhere);
}
