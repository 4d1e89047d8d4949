// The portal under Qt's wayland plugin, on a headless Weston of the test's
// own: hidden to the tray and shown again as the tray menu's "Open" shows
// it, with the tracker in the window, the program lives on.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/toolkit/qt/QtBackend.h"
#include "tests/portal/window/OnScreen.h"
#include "portal/LBTray.h"
#include "tests/portal/window/PortalFixture.h"
#include "tests/support/TempWorkDir.h"
#include "tests/support/Wait.h"
#include "tracker/ui/RLAppLanternbay.h"

namespace rltest::portaltest {
namespace {

constexpr int WAIT_MS = 60000;

// A headless Weston, made before the toolkit's first display and named to
// Qt from then on. Qt keeps its connection until the process ends, so the
// compositor ends with the process (it is told when its parent dies).
class Compositor {
public:
    static Compositor& get() {
        static Compositor* compositor = new Compositor();
        return *compositor;
    }
    // Why there is no compositor: weston is not installed, or it failed.
    const std::string& missing() const { return m_missing; }
    const std::string& failure() const { return m_failure; }
    bool running() const { return m_missing.empty() && m_failure.empty(); }

private:
    Compositor() {
        if (!rltest::onscreen::onPath("weston")) {
            m_missing = "weston is not installed (scripts/setup.sh installs it)";
            return;
        }
        const std::string runtime = makeTempDirectory("rl-weston-");
        ::chmod(runtime.c_str(), 0700);
        // Gone when the process ends; the compositor keeps what it opened.
        static struct Remover {
            std::string folder;
            ~Remover() {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        } remover{runtime};
        const std::string socket = runtime + "/wayland-rl";
        const std::string log = runtime + "/weston.log";
        const pid_t child = ::fork();
        if (child == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            const std::string logArg = "--log=" + log;
            ::execlp("weston", "weston", "--backend=headless-backend.so", "--socket=wayland-rl", "--idle-time=0",
                     "--width=1280", "--height=1024", logArg.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (child < 0 || !waitFor([&] { return std::filesystem::exists(socket); }, 30000)) {
            m_failure = "weston did not open its socket";
            return;
        }
        // The session a Wayland desktop gives, with the user's choice of
        // Qt's wayland plugin.
        ::setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    }

    std::string m_missing;
    std::string m_failure;
};

class PortalOnWayland : public PortalTest {
protected:
    PortalOnWayland() : PortalTest(backend()) {}

    static const char* backend() {
        if (!Compositor::get().running()) return "headless";
        tk::qt::registerBackend();
        return "qt";
    }

    void SetUp() override {
        if (!Compositor::get().missing().empty()) GTEST_SKIP() << Compositor::get().missing();
        ASSERT_TRUE(Compositor::get().failure().empty()) << Compositor::get().failure();
        // The tracker's first start asks whether to take over an earlier
        // installation: no.
        driver.scriptDialogs(true);
    }
};

TEST_F(PortalOnWayland, ShownAgainFromTheTrayAfterAHideThePortalLives) {
    content::scriptContentSites(web, "");
    LBApp& portal = start(false);
    ASSERT_EQ(QApplication::platformName(), "wayland");
    QWidget* window = tk::qt::nativeWidget(*portal.getShell());
    ASSERT_TRUE(onscreen::waitUntilPainted(display, *portal.getOuterBrowser(), url("mapquest.html"), WAIT_MS));
    portal.navigateOuterBrowser("roamledger.html", true);
    tracker::ui::RLAppLanternbay* tracker = portal.getTrackerWindow();
    ASSERT_NE(tracker, nullptr);
    ASSERT_TRUE(onscreen::waitUntilPainted(display, *tracker->getBrowser(), tracker->getBrowser()->getUrl(), WAIT_MS));

    // Hidden and shown again from the tray icon's menu, as a tray host asks
    // for it (the compositor serves no tray), twice.
    tk::Menu* menu = portal.getTray()->getMenu();
    const auto choose = [&](tk::MenuItem* item) {
        menu->setVisible(true);
        return tk::qt::runUntil(display, [] { return QApplication::activePopupWidget() != nullptr; }, WAIT_MS) &&
               driver.choose(*item);
    };
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(choose(portal.getTray()->getHideItem())) << "round " << round;
        ASSERT_TRUE(tk::qt::runUntil(display, [&] { return !window->isVisible(); }, WAIT_MS));
        ASSERT_TRUE(choose(portal.getTray()->getOpenItem())) << "round " << round;
        ASSERT_TRUE(onscreen::waitUntilPainted(display, *tracker->getBrowser(), tracker->getBrowser()->getUrl(),
                                               WAIT_MS))
            << "round " << round;
        EXPECT_TRUE(window->isVisible());
    }
    if (const char* folder = std::getenv("RL_SCREENSHOT_DIR")) {
        window->grab().save(QString::fromStdString(std::string(folder) + "/portal-wayland.png"), "PNG");
    }

    portal.exit();
    portal.cleanUp();
    EXPECT_EQ(endStatuses, (std::vector<int>{0}));
}

}  // namespace
}  // namespace rltest::portaltest
