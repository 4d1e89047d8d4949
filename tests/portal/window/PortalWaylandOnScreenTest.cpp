// The portal under Qt's wayland plugin, on a headless Weston of the test's
// own: hidden to the tray and shown again as the tray menu's "Open" shows
// it, with the tracker in the window, the program lives on. A session bus
// of the test's own carries a tray host, as a desktop's panel serves one.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVirtualObject>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/toolkit/qt/QtBackend.h"
#include "tests/portal/window/OnScreen.h"
#include "portal/LBTray.h"
#include "tests/portal/window/PortalFixture.h"
#include "tests/support/Spawn.h"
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
    const std::string& bus() const { return m_bus; }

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
        // A server of the session, ended with the process, is up once its
        // socket is there.
        const auto serve = [](std::vector<std::string> argv, const std::string& socket,
                              std::vector<std::pair<std::string, std::string>> environment = {}) {
            rltest::Spawn server;
            server.argv = std::move(argv);
            server.environment = std::move(environment);
            server.output = "/dev/null";
            server.keepErrors = true;
            server.endsWithTest = true;
            return rltest::spawn(server) > 0 && waitFor([&] { return std::filesystem::exists(socket); }, 30000);
        };
        if (!serve({"weston", "--backend=headless-backend.so", "--socket=wayland-rl", "--idle-time=0", "--width=1280",
                    "--height=1024", "--log=" + log},
                   socket, {{"XDG_RUNTIME_DIR", runtime}})) {
            m_failure = "weston did not open its socket";
            return;
        }
        if (!rltest::onscreen::onPath("dbus-daemon")) {
            m_missing = "dbus-daemon is not installed (scripts/setup.sh installs it)";
            return;
        }
        const std::string bus = runtime + "/bus";
        if (!serve({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + bus}, bus)) {
            m_failure = "dbus-daemon did not open its socket";
            return;
        }
        m_bus = "unix:path=" + bus;
        ::setenv("DBUS_SESSION_BUS_ADDRESS", m_bus.c_str(), 1);
        // The session a Wayland desktop gives, with the user's choice of
        // Qt's wayland plugin.
        ::setenv("WAYLAND_DISPLAY", socket.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "wayland", 1);
    }

    std::string m_missing;
    std::string m_failure;
    std::string m_bus;
};

// The watcher of a tray host (the StatusNotifierItem protocol), on a thread
// of its own, since the program asks it while its own thread waits. It says
// a host is there and keeps the name of the icon that registers.
class TrayWatcher : public QDBusVirtualObject {
public:
    static TrayWatcher& get() {
        static TrayWatcher* watcher = new TrayWatcher();
        return *watcher;
    }
    std::string item() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_item;
    }
    bool registered() const { return m_registered; }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg type=\"s\" direction=\"in\"/></method>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
            "</interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() == QLatin1String("RegisterStatusNotifierItem")) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_item = message.arguments().value(0).toString().toStdString();
            connection.send(message.createReply());
            return true;
        }
        if (message.member() == QLatin1String("Get")) {
            const bool host = message.arguments().value(1).toString() == QLatin1String("IsStatusNotifierHostRegistered");
            const QVariant value = host ? QVariant(true) : QVariant(0);
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        return false;
    }

private:
    TrayWatcher() {
        m_thread.start();
        moveToThread(&m_thread);
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(Compositor::get().bus()),
                                                            QStringLiteral("rl-tray-watcher"));
        m_registered = bus.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), this) &&
                       bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }

    QThread m_thread;
    mutable std::mutex m_mutex;
    std::string m_item;
    bool m_registered = false;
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
        // Up before the first tray icon asks for a host.
        ASSERT_TRUE(TrayWatcher::get().registered());
        // The tracker's first start asks whether to take over an earlier
        // installation: no.
        driver.scriptDialogs(true);
    }

    // A call of the tray host to the program's icon or its menu, answered
    // while the program's loop runs.
    std::optional<QDBusMessage> callIcon(const char* path, const char* interface, const char* method,
                                         const QVariantList& arguments) {
        QDBusConnection host = QDBusConnection::connectToBus(QString::fromStdString(Compositor::get().bus()),
                                                             QStringLiteral("rl-tray-host"));
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(TrayWatcher::get().item()),
                                                           QLatin1String(path), QLatin1String(interface),
                                                           QLatin1String(method));
        call.setArguments(arguments);
        QDBusPendingCall pending = host.asyncCall(call);
        if (!tk::qt::runUntil(display, [&] { return pending.isFinished(); }, WAIT_MS)) return std::nullopt;
        return pending.reply();
    }
    std::optional<QDBusMessage> callMenu(const char* method, const QVariantList& arguments) {
        return callIcon("/MenuBar", "com.canonical.dbusmenu", method, arguments);
    }
    std::optional<QDBusMessage> callItem(const char* method) {
        return callIcon("/StatusNotifierItem", "org.kde.StatusNotifierItem", method, {10, 10});
    }

    // The menu as the host shows it: each item's label (with its mnemonic
    // mark) and whether it is enabled, by the item's id.
    struct Shown {
        int id = 0;
        bool enabled = true;
    };
    std::map<std::string, Shown> menuShownByHost() {
        std::map<std::string, Shown> items;
        if (!callMenu("AboutToShow", {0})) return items;
        auto layout = callMenu("GetLayout", {0, -1, QStringList()});
        if (!layout || layout->type() != QDBusMessage::ReplyMessage || layout->arguments().size() < 2) return items;
        const QDBusArgument root = layout->arguments().at(1).value<QDBusArgument>();
        int id = 0;
        QVariantMap properties;
        root.beginStructure();
        root >> id >> properties;
        root.beginArray();
        while (!root.atEnd()) {
            QDBusVariant child;
            root >> child;
            const QDBusArgument item = child.variant().value<QDBusArgument>();
            Shown shown;
            QVariantMap itemProperties;
            item.beginStructure();
            item >> shown.id >> itemProperties;
            item.endStructure();
            shown.enabled = itemProperties.value(QStringLiteral("enabled"), true).toBool();
            items[itemProperties.value(QStringLiteral("label")).toString().toStdString()] = shown;
        }
        root.endArray();
        root.endStructure();
        return items;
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

    // Hidden and shown again from the tray icon's menu, popped up by the
    // program itself, twice.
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

TEST_F(PortalOnWayland, TheTrayHostShowsTheMenuAndItsOpenShowsTheHiddenPortal) {
    content::scriptContentSites(web, "");
    LBApp& portal = start(false);
    QWidget* window = tk::qt::nativeWidget(*portal.getShell());
    ASSERT_TRUE(onscreen::waitUntilPainted(display, *portal.getOuterBrowser(), url("mapquest.html"), WAIT_MS));
    ASSERT_TRUE(portal.getTray()->hasIcon());
    ASSERT_TRUE(tk::qt::runUntil(display, [] { return !TrayWatcher::get().item().empty(); }, WAIT_MS));

    // A click on the icon hides the window.
    ASSERT_TRUE(callItem("Activate"));
    ASSERT_TRUE(tk::qt::runUntil(display, [&] { return !window->isVisible(); }, WAIT_MS));
    // A right click: the host shows the menu; no pop-up of the program's own
    // opens with no window to open from, which the compositor ends the
    // program over once the window shows again.
    ASSERT_TRUE(callItem("ContextMenu"));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    std::map<std::string, Shown> menu = menuShownByHost();
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_TRUE(menu["_Open"].enabled);
    EXPECT_FALSE(menu["_Hide"].enabled);

    ASSERT_TRUE(callMenu("Event", {menu["_Open"].id, QStringLiteral("clicked"),
                                   QVariant::fromValue(QDBusVariant(0)), 0u}));
    ASSERT_TRUE(tk::qt::runUntil(display, [&] { return window->isVisible(); }, WAIT_MS));
    ASSERT_TRUE(onscreen::waitUntilPainted(display, *portal.getOuterBrowser(), url("mapquest.html"), WAIT_MS));
    menu = menuShownByHost();
    EXPECT_FALSE(menu["_Open"].enabled);
    EXPECT_TRUE(menu["_Hide"].enabled);

    portal.exit();
    portal.cleanUp();
}

}  // namespace
}  // namespace rltest::portaltest
