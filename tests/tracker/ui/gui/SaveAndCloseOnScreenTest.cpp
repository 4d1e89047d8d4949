// The tracker's window as a person uses it, on an X display of the test's
// own with openbox managing it: File > Save As (Ctrl+S) to a name ending in
// ".pdf", then the window closed at once, by the window manager's close
// (Alt+F4) or by the menu's Exit (Ctrl+Q). However soon after the save the
// close comes, the program ends with status 0, the PDF is whole and nothing
// of the program stays running.

#include <sys/prctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/PrivateXServer.h"
#include "tests/support/Processes.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/Wait.h"
#include "tests/support/WindowManager.h"
#include "tests/support/XKeyboard.h"
#include "tests/support/XWindows.h"
#include "tests/tracker/ui/gui/WindowProgram.h"

namespace {

constexpr int WAIT_MS = 60000;
const std::string SAVE_DIALOG = "Save Web Page";

// The title of the tracker's window (the product and its web site), once
// it is shown.
std::string shownWindow() {
    for (const auto& title : rltest::shownWindowTitles()) {
        if (title.rfind("Roamledger - www.", 0) == 0) return title;
    }
    return "";
}

// Whether the results page is drawn: the middle of the window, where the
// page's table holds its words, shows the many shades of drawn text, not
// the one colour of a browser that has nothing to show yet.
bool pageDrawn(const std::string& window) {
    const auto picture = rltest::shownWindowPicture(window);
    if (!picture) return false;
    std::set<uint32_t> colours;
    for (int y = picture->height / 4; y < picture->height / 2; ++y) {
        for (int x = picture->width / 6; x < picture->width * 5 / 6; ++x) {
            colours.insert(picture->pixels[static_cast<size_t>(y * picture->width + x)]);
        }
    }
    return colours.size() > 8;
}

// What keeps the file from being a whole PDF of the results page; empty
// when it is one.
std::string pdfFault(const std::string& path) {
    if (!rltest::fileExists(path)) return "no file";
    std::string bytes = rltest::readFile(path);
    const std::string size = std::to_string(bytes.size()) + " bytes";
    if (bytes.rfind("%PDF-", 0) != 0) return "no PDF header, " + size;
    while (!bytes.empty() && std::isspace(static_cast<unsigned char>(bytes.back()))) bytes.pop_back();
    if (bytes.size() < 5 || bytes.compare(bytes.size() - 5, 5, "%%EOF") != 0) return "cut short, " + size;
    const rltest::CommandRun info = rltest::runCommand("pdfinfo '" + path + "' 2>&1");
    if (info.exitCode != 0) return "pdfinfo refuses it: " + info.output;
    // The first start's page: no user has accounts yet.
    const rltest::CommandRun text = rltest::runCommand("pdftotext '" + path + "' - 2>&1");
    return text.output.find("No users and/or accounts have been added") == std::string::npos
               ? "not the results page: " + text.output
               : "";
}

// The program's processes still running. The test is their subreaper: once
// the program has gone, whatever it started is a child of the test.
std::string leftRunning() {
    std::string left;
    for (const char* program : {"roamledger-window", "QtWebEngineProcess", "markup-reader"}) {
        for (const auto& process : rltest::runningChildren(::getpid(), program)) {
            left += std::string(" ") + program + "[" + std::to_string(process.pid) + "]";
        }
    }
    return left;
}

TEST(SaveAndCloseOnScreen, APdfSavedJustBeforeTheWindowClosesIsWholeAndTheProgramEndsCleanly) {
    rltest::TempWorkDir dir;
    rltest::PrivateXServer x;
    ASSERT_TRUE(x.running()) << x.error();
    rltest::WindowManager openbox;
    ASSERT_TRUE(openbox.running()) << openbox.error();
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);

    // How soon after the save the close comes, and which close it is.
    struct Close {
        int afterMs;
        bool byWindowManager;
    };
    for (const Close close : {Close{0, true}, {20, false}, {50, true}, {100, false}, {200, true}}) {
        const std::string how =
            std::string(close.byWindowManager ? "Alt+F4" : "Ctrl+Q") + " " + std::to_string(close.afterMs) + " ms";
        SCOPED_TRACE("closed by " + how + " after the save dialog");
        const std::string folder = dir.file("install-" + std::to_string(close.afterMs));
        std::filesystem::create_directories(folder);
        rltest::WindowProgram program(folder, dir.file("home-" + std::to_string(close.afterMs)));
        ASSERT_TRUE(program.started());
        // The program's output holds its log's lines too.
        const auto told = [&] { return "\noutput: " + rltest::readFile(folder + "/output.txt"); };

        std::string window;
        ASSERT_TRUE(rltest::waitUntil("the window with its results page", [&] {
            window = shownWindow();
            return !window.empty() && pageDrawn(window) && rltest::focusedWindowTitle() == window;
        }, WAIT_MS)) << told();
        ASSERT_TRUE(rltest::typeChord({"Control_L", "s"}));
        ASSERT_TRUE(rltest::waitUntil("the save dialog with the keyboard",
                                      [] { return rltest::focusedWindowTitle() == SAVE_DIALOG; }, WAIT_MS))
            << told();
        // The proposed name is typed over.
        const std::string pdf = folder + "/saved.pdf";
        ASSERT_TRUE(rltest::typeChord({"Control_L", "a"}) && rltest::typeText("saved.pdf") &&
                    rltest::typeChord({"Return"}));
        const auto returned = std::chrono::steady_clock::now();
        ASSERT_TRUE(rltest::waitUntil("the dialog gone and the keyboard back in the window", [&] {
            return rltest::shownWindowsTitled(SAVE_DIALOG) == 0 && rltest::focusedWindowTitle() == window;
        }, WAIT_MS)) << told();

        // A person quick on the keys: the delay is what is tested here.
        const auto gone = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                returned);
        std::this_thread::sleep_for(std::chrono::milliseconds(close.afterMs));
        ASSERT_TRUE(close.byWindowManager ? rltest::typeChord({"Alt_L", "F4"})
                                          : rltest::typeChord({"Control_L", "q"}));
        const int status = program.end(WAIT_MS);
        const std::string fault = pdfFault(pdf);
        std::cout << "[ closed   ] by " << how << " (the dialog gone " << gone.count() << " ms after Return): status "
                  << status << ", PDF "
                  << (fault.empty() ? "whole" : fault.substr(0, fault.find('\n'))) << std::endl;
        EXPECT_EQ(status, 0) << "-1: still running; above 128: ended by signal (status - 128)" << told();
        EXPECT_EQ(fault, "") << told();
        EXPECT_TRUE(rltest::waitUntil("the program's processes to end", [] { return leftRunning().empty(); }, 30000))
            << leftRunning();
    }
}

}  // namespace
