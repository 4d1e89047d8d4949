// Printing the tracker's results page of 2 users (111 + 60 accounts) beside
// saving it as PDF, in a real browser of the toolkit's Qt backend: Print
// without asking to a private print queue, the default printer, timed from
// the command to the job being whole in the queue's file, with the job's
// size, sheets and text, and the growth of this program's and the web
// engine's peak resident size; Save as PDF timed from the dialog's OK to the
// file being whole; the preview's sheets and the time to its first showing.
// Run it under a display (xvfb-run) with cups and poppler installed.
//
//     PrintBench [--rounds N]

#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bench/Installation.h"
#include "bench/PeakMemory.h"
#include "foundation/Thread.h"
#include "platform/toolkit/Toolkit.h"
#include "platform/toolkit/qt/QtBackend.h"
#include "tests/platform/toolkit/qt/QtTestSupport.h"
#include "tests/support/PrivatePrintQueue.h"
#include "tests/support/Spawn.h"
#include "tests/support/TempWorkDir.h"
#include "tracker/core/BaseEngine.h"
#include "tracker/core/RLPreferences.h"
#include "tracker/core/SourceConfig.h"
#include "tracker/ui/BaseRLApp.h"

using rltest::qt::whenModalOpens;
using tracker::RLPreferences;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int USERS = 2;
constexpr int ACCOUNTS = 171;
constexpr int LIMIT_MS = 300000;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// What a program wrote, errors included; "" when it failed to start.
std::string output(const std::vector<std::string>& argv, const std::string& scratch) {
    rltest::Spawn run;
    run.argv = argv;
    run.output = scratch;
    const pid_t pid = rltest::spawn(run);
    if (pid < 0) return {};
    ::waitpid(pid, nullptr, 0);
    return rltest::readFile(scratch);
}

// This program and the web engine's processes (not the print queue's
// scheduler, its filters or poppler's tools).
std::vector<pid_t> engineAndUs() {
    std::vector<pid_t> pids;
    for (pid_t pid : rlbench::processTree(::getpid())) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        if (pid == ::getpid() || name.rfind("QtWebEngineProc", 0) == 0) pids.push_back(pid);
    }
    return pids;
}

// Growth of the summed peak resident size of engineAndUs() while it lives:
// each peak is reset to the present size first, so earlier rounds do not
// hide this one.
class Growth {
public:
    Growth() {
        for (pid_t pid : engineAndUs()) {
            std::ofstream("/proc/" + std::to_string(pid) + "/clear_refs") << "5";
            m_before += rlbench::peakKilobytes(pid);
        }
        m_thread = std::thread([this] {
            while (!m_stop) {
                long long sum = 0;
                for (pid_t pid : engineAndUs()) sum += rlbench::peakKilobytes(pid);
                m_peak = std::max(m_peak.load(), sum);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~Growth() { stop(); }
    // MiB.
    double stop() {
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
        return static_cast<double>(m_peak - m_before) / 1024.0;
    }

private:
    long long m_before = 0;
    std::atomic<long long> m_peak{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

struct Figures {
    double ms = -1;
    long long bytes = -1;
    int sheets = -1;
    double growthMiB = -1;
};

class Bench {
public:
    Bench(tk::Display& display, const std::string& scratch) : m_display(display), m_scratch(scratch) {}

    bool pump(const std::function<bool()>& done, int limitMs = LIMIT_MS) {
        return rltest::waitFor(done, limitMs, rltest::pumping(m_display));
    }
    std::string info(const std::string& pdf) { return output({"pdfinfo", pdf}, m_scratch); }
    static int sheetsIn(const std::string& info) {
        const size_t at = info.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
    }
    // Waits until poppler reads the whole file; its figures then.
    Figures whole(const std::string& pdf, Clock::time_point since, int limitMs = LIMIT_MS) {
        Figures f;
        std::string read;
        auto lastLook = Clock::now() - std::chrono::seconds(1);
        const bool made = pump([&] {
            std::error_code ec;
            if (std::filesystem::file_size(pdf, ec) == 0 || ec) return false;
            if (Clock::now() - lastLook < std::chrono::milliseconds(10)) return false;
            lastLook = Clock::now();
            read = info(pdf);
            return sheetsIn(read) > 0;
        }, limitMs);
        if (!made) return f;
        f.ms = msSince(since);
        f.bytes = static_cast<long long>(std::filesystem::file_size(pdf));
        f.sheets = sheetsIn(read);
        return f;
    }

private:
    tk::Display& m_display;
    std::string m_scratch;
};

int run(int rounds) {
    rltest::PrivatePrintQueue& queue = rltest::PrivatePrintQueue::instance();
    rltest::TempWorkDir dir;
    const std::string folder = dir.file("install");
    rlbench::prepareInstallation(folder, std::string(RL_SOURCE_ROOT) + "/resources/images/Roamledger.ico",
                                 tracker::ui::BaseRLApp::APP_TYPE_FARHAVEN, USERS, ACCOUNTS);
    // Names on the page, which has each user's table in turn: the first
    // account, the last of the first user (the table's last program) and
    // the second user's heading.
    auto program = [](int row) { return RLPreferences::getConfig(RLPreferences::getKey(row))->getDisplay(); };
    const std::vector<std::string> names{program(0), program(RLPreferences::getSourceCount() - 1), "Traveller 2"};
    // The window program writes the results page and ends.
    const std::string made =
        output({RL_WINDOW_PROGRAM, folder, "--screenshot", dir.file("window.png")}, dir.file("window.out"));
    const std::string page = folder + "/Roamledger.html";
    if (!std::filesystem::exists(page)) {
        std::cerr << "PrintBench: the window program made no results page: " << made << "\n";
        return 1;
    }
    if (const std::string failed = queue.start(); !failed.empty()) {
        std::cerr << "PrintBench: no print queue: " << failed << "\n";
        return 1;
    }
    std::printf("results page: %d users, %d accounts, %ju bytes; looking for \"%s\", \"%s\", \"%s\"\n", USERS, ACCOUNTS,
                static_cast<uintmax_t>(std::filesystem::file_size(page)), names[0].c_str(), names[1].c_str(),
                names[2].c_str());

    tk::Display display("qt");
    tk::setWarningLog([](const std::string& line) { std::fprintf(stderr, "warning: %s\n", line.c_str()); });
    auto shell = tk::make<tk::Shell>(&display, tk::SHELL_TRIM);
    shell->setBounds(40, 40, 900, 700);
    auto browser = tk::make<tk::Browser>(shell, tk::NONE);
    browser->setBounds(0, 0, 880, 640);
    shell->open();
    Bench bench(display, dir.file("tool.out"));
    int completed = 0;
    browser->addCompletedListener([&completed](tk::Event&) { ++completed; });
    const auto loading = Clock::now();
    browser->setUrl(tracker::BaseEngine::toFileURL(page));
    if (!bench.pump([&] { return completed > 0; }, 60000)) {
        std::cerr << "PrintBench: the page did not load\n";
        return 1;
    }
    std::printf("page loaded in %.0f ms\n", msSince(loading));

    std::vector<double> printMs, printBytes, printSheets, printGrowth, saveMs, saveBytes, saveSheets, saveGrowth,
        previewMs, previewSheets;
    for (int round = 1; round <= rounds; ++round) {
        // Print to the default printer without asking.
        std::filesystem::remove(queue.output());
        Figures printed;
        {
            Growth growth;
            const auto asked = Clock::now();
            if (!browser->execCommand(tk::Browser::CMD_PRINT, tk::Browser::OPT_DONT_PROMPT_USER)) {
                std::cerr << "PrintBench: Print found no default printer\n";
                return 1;
            }
            printed = bench.whole(queue.output(), asked);
            printed.growthMiB = growth.stop();
        }
        std::string found;
        const std::string text = output({"pdftotext", queue.output(), "-"}, dir.file("tool.out"));
        for (const std::string& name : names) found += (text.find(name) != std::string::npos ? " yes" : " NO");
        std::printf("round %d: print %.0f ms, %lld bytes, %d sheets, names found:%s, growth %.0f MiB\n", round,
                    printed.ms, printed.bytes, printed.sheets, found.c_str(), printed.growthMiB);
        if (printed.ms < 0) {
            std::cerr << "the job was not whole within " << LIMIT_MS / 1000 << " s; the queue: "
                      << queue.run("lpstat", {"-W", "all", "-o"}) << rltest::readFile(queue.pageLog());
        }

        // Save as PDF, answered in the dialog.
        const std::string saved = dir.file("saved" + std::to_string(round) + ".pdf");
        Figures save;
        {
            auto accepted = std::make_shared<Clock::time_point>();
            whenModalOpens([saved, accepted](QWidget* modal) {
                // The dialog selects the suggested file, which exists, once
                // it has listed the folder, and a selected file wins over
                // the typed name: it is accepted once the name is what the
                // dialog would take.
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                auto* list = modal->findChild<QAbstractItemView*>(QStringLiteral("listView"));
                auto* field = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (dialog == nullptr || list == nullptr || field == nullptr) {
                    return static_cast<QDialog*>(modal)->reject();
                }
                const QString path = QString::fromStdString(saved);
                auto* look = new QTimer(modal);
                QObject::connect(look, &QTimer::timeout, modal, [=] {
                    list->clearSelection();
                    field->setText(path);
                    if (dialog->selectedFiles() != QStringList{path}) return;
                    look->stop();
                    *accepted = Clock::now();
                    static_cast<QDialog*>(dialog)->accept();
                });
                look->start(5);
            });
            Growth growth;
            browser->execCommand(tk::Browser::CMD_SAVE_AS, tk::Browser::OPT_PROMPT_USER);
            save = bench.whole(saved, *accepted, 120000);
            save.growthMiB = growth.stop();
        }
        std::printf("round %d: save as PDF %.0f ms, %lld bytes, %d sheets, growth %.0f MiB\n", round, save.ms,
                    save.bytes, save.sheets, save.growthMiB);

        // The preview, until it shows its sheets.
        int previewed = 0;
        double shownMs = -1;
        const auto opened = Clock::now();
        whenModalOpens([&previewed, &shownMs, opened](QWidget* modal) {
            auto* sheets = modal->findChild<QPrintPreviewWidget*>();
            if (sheets == nullptr) return static_cast<QDialog*>(modal)->reject();
            auto* look = new QTimer(modal);
            QObject::connect(look, &QTimer::timeout, modal, [&previewed, &shownMs, opened, sheets, modal, look] {
                if (sheets->pageCount() == 0) return;
                look->stop();
                shownMs = msSince(opened);
                previewed = sheets->pageCount();
                static_cast<QDialog*>(modal)->reject();
            });
            look->start(5);
        });
        browser->execCommand(tk::Browser::CMD_PRINT_PREVIEW, tk::Browser::OPT_PROMPT_USER);
        std::printf("round %d: preview %d sheets, shown after %.0f ms\n", round, previewed, shownMs);

        auto keep = [](std::vector<double>& into, double value) {
            if (value >= 0) into.push_back(value);
        };
        keep(printMs, printed.ms), keep(printBytes, double(printed.bytes)), keep(printSheets, printed.sheets);
        keep(printGrowth, printed.growthMiB), keep(saveMs, save.ms), keep(saveBytes, double(save.bytes));
        keep(saveSheets, save.sheets), keep(saveGrowth, save.growthMiB), keep(previewMs, shownMs);
        keep(previewSheets, previewed);
    }
    using rlbench::median;
    std::printf("medians of %d rounds:\n", rounds);
    std::printf("  print to the queue: %.0f ms to the whole job, %.0f bytes, %.0f sheets, growth %.0f MiB\n",
                median(printMs), median(printBytes), median(printSheets), median(printGrowth));
    std::printf("  save as PDF:        %.0f ms to the whole file, %.0f bytes, %.0f sheets, growth %.0f MiB\n",
                median(saveMs), median(saveBytes), median(saveSheets), median(saveGrowth));
    std::printf("  preview:            %.0f sheets, first shown after %.0f ms\n", median(previewSheets),
                median(previewMs));
    shell->dispose();
    queue.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else {
            std::cerr << "usage: PrintBench [--rounds N]\n";
            return 2;
        }
    }
    if (!std::getenv("DISPLAY")) {
        std::cerr << "PrintBench: no display; run it under xvfb-run\n";
        return 1;
    }
    const int status = run(rounds);
    // The home folder the engine's profile was kept in.
    rltest::qt::environment().TearDown();
    return foundation::Thread::endProcess(status);
}
