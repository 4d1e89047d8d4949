// Texts in colours of the program's own, on real windows (the Qt backend,
// under xvfb-run) under a light, a dark and a high-contrast desktop
// palette: the search panel and the tracker on the portal's white window,
// the About box's links, the Users & Accounts and Options dialogs' notes, the
// branded Users & Accounts panel's status in each user's colour. Each text
// colour, as the widget draws it, against the colour that most of the
// widget's pixels show, is at least 4.5:1. And the search box under the
// dark palette: what is typed reads on the screen. With RL_SCREENSHOT_DIR
// set, pictures of the windows are left there.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <algorithm>
#include <map>
#include <ostream>
#include <optional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/OleAutomation.h"
#include "platform/com/OleControlSite.h"
#include "platform/com/Registration.h"
#include "platform/toolkit/TestDriver.h"
#include "tests/control/FormFinder.h"
#include "tests/platform/toolkit/qt/QtTestSupport.h"
#include "tests/support/TempWorkDir.h"
#include "tracker/core/RLPreferences.h"
#include "tracker/ui/AboutDialog.h"
#include "tracker/ui/BaseRLApp.h"
#include "tracker/ui/OptionsDialog.h"
#include "tracker/ui/RLAppLanternbay.h"
#include "tracker/ui/SetupDialog.h"

namespace {

using tracker::RLPreferences;
using tracker::ui::BaseDialog;
using tracker::ui::BaseRLApp;
using tracker::ui::SetupDialog;

struct Desktop {
    const char* name;
    QColor window, windowText, base, text, button, buttonText;
};

// The light palette is the style's own.
const Desktop kLight{"light", {}, {}, {}, {}, {}, {}};
const Desktop kDark{"dark", "#323232", "#f0f0f0", "#242424", "#f0f0f0", "#353535", "#f0f0f0"};
const Desktop kHighContrast{"high-contrast", "#000000", "#ffffff", "#000000", "#ffffff", "#000000", "#ffffff"};

QPalette paletteOf(const Desktop& desktop) {
    QPalette palette = QApplication::style()->standardPalette();
    if (!desktop.window.isValid()) return palette;
    palette.setColor(QPalette::Window, desktop.window);
    palette.setColor(QPalette::WindowText, desktop.windowText);
    palette.setColor(QPalette::Base, desktop.base);
    palette.setColor(QPalette::AlternateBase, desktop.base);
    palette.setColor(QPalette::Text, desktop.text);
    palette.setColor(QPalette::Button, desktop.button);
    palette.setColor(QPalette::ButtonText, desktop.buttonText);
    return palette;
}

tk::Color tkColour(const QColor& colour) { return tk::Color(colour.red(), colour.green(), colour.blue()); }

// The colour a widget draws its text in.
QColor textColour(QWidget* widget) {
    QPalette::ColorRole role = qobject_cast<QLineEdit*>(widget)         ? QPalette::Text
                               : qobject_cast<QAbstractButton*>(widget) ? QPalette::ButtonText
                                                                        : QPalette::WindowText;
    return widget->palette().color(QPalette::Active, role);
}

// The colour most pixels inside area of the picture show.
QColor mostShown(const QImage& picture, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) ++counts[picture.pixel(x, y)];
    }
    QRgb most = 0;
    int best = -1;
    for (auto [rgb, n] : counts) {
        if (n > best) best = n, most = rgb;
    }
    return QColor(most);
}

// What a widget is drawn on, in a picture of its window: the part of it
// that its parents do not cut off.
QColor drawnOn(QWidget* widget, const QImage& picture) {
    const QRect seen = widget->visibleRegion().boundingRect();
    return mostShown(picture, seen.translated(widget->mapTo(widget->window(), QPoint(0, 0))));
}

// The six small pictures of the user tabs.
void writeUserColourPictures(const rltest::TempWorkDir& dir) {
    std::filesystem::create_directories(dir.file("usercolors"));
    for (int i = 0; i < SetupDialog::USER_COLOR_COUNT; ++i) {
        QImage tab(12, 12, QImage::Format_RGB32);
        tab.fill(QColor(SetupDialog::USER_COLOR_REDS[i], SetupDialog::USER_COLOR_GREENS[i],
                        SetupDialog::USER_COLOR_BLUES[i]));
        tab.save(QString::fromStdString(dir.file(SetupDialog::USER_COLOR_DIR + std::string("/") +
                                                 SetupDialog::USER_COLOR_FILES[i])),
                 "BMP");
    }
}

void PrintTo(const Desktop& desktop, std::ostream* out) { *out << desktop.name; }

class PaletteOnScreen : public ::testing::TestWithParam<Desktop> {
protected:
    void SetUp() override {
        RL_REQUIRE_DISPLAY();
        ::setenv("RL_REGISTRY_DIR", dir.file("registry").c_str(), 1);
        BaseRLApp::setProcessEnd([](int) {});
        RLPreferences::setStatsReporter(
            [](const std::string&, const std::string&, const std::optional<std::string>&, int) {});
        display = std::make_unique<tk::Display>("qt");
        driver = std::make_unique<tk::TestDriver>(*display);
        driver->scriptDialogs(true);
        original = QApplication::palette();
        // As a desktop gives it: before the first window.
        QApplication::setPalette(paletteOf(GetParam()));
    }

    void TearDown() override {
        if (automation) automation->invoke("DisposeOfMenu");
        automation.reset();
        site.reset();
        if (host && !host->isDisposed()) host->dispose();
        window.reset();
        SetupDialog::cleanUp();
        driver.reset();
        display.reset();
        if (original) QApplication::setPalette(*original);
        BaseRLApp::setProcessEnd(nullptr);
        RLPreferences::setStatsReporter(nullptr);
        BaseRLApp::setAppType(BaseRLApp::APP_TYPE_LANTERNBAY);
        ::unsetenv("RL_REGISTRY_DIR");
    }

    bool waitUntil(const std::function<bool()>& done) {
        return tk::qt::runUntil(*display, done, rltest::scaled(rltest::WAIT_MS));
    }

    // The panel in its strip on a window as white as the portal's.
    tk::Composite* openPanel() {
        com::registerModule(TIRALEAF_MODULE);
        host = tk::make<tk::Shell>(display.get(), tk::SHELL_TRIM);
        host->setBounds(60, 60, 900, 80);
        host->setBackground(display->getSystemColor(tk::COLOR_WHITE));
        auto frame = tk::make<tk::OleFrame>(host, tk::NONE);
        frame->setBounds(1, 20, 870, 25);
        host->open();
        site = std::make_unique<com::OleControlSite>(frame.get(), tk::NONE, "Tiraleaf.PopupMenu");
        EXPECT_TRUE(site->doVerb(com::OLEIVERB_SHOW));
        automation = std::make_unique<com::OleAutomation>(*site);
        automation->invoke("InitMenu", {{"p_rootDir", com::Variant(dir.path())}});
        return site->getControlWindow();
    }

    // A picture of the shell once it is on the screen.
    QImage picture(tk::Shell& shell, const std::string& name) {
        QWidget* native = tk::qt::nativeWidget(shell);
        EXPECT_TRUE(waitUntil([&] { return native->isVisible(); })) << name;
        QImage image = native->grab().toImage();
        if (const char* folder = std::getenv("RL_SCREENSHOT_DIR")) {
            image.save(QString::fromStdString(std::string(folder) + "/" + name + "-" + GetParam().name + ".png"));
        }
        return image;
    }

    void expectReads(const std::string& what, tk::Control* control, const QImage& shown) {
        ASSERT_NE(control, nullptr) << what;
        expectReads(what, tk::qt::nativeWidget(*control), shown);
    }
    void expectReads(const std::string& what, QWidget* widget, const QImage& shown) {
        ASSERT_TRUE(widget != nullptr && widget->isVisible()) << what;
        const QColor text = textColour(widget);
        const QColor under = drawnOn(widget, shown);
        EXPECT_GE(tk::contrastRatio(tkColour(text), tkColour(under)), tk::READABLE_CONTRAST)
            << what << ": " << text.name().toStdString() << " on " << under.name().toStdString();
    }

    template <class D>
    D& lastDialog() {
        auto dialogs = window->getDialogs();
        auto* dialog = dialogs.empty() ? nullptr : dynamic_cast<D*>(dialogs.back());
        if (dialog == nullptr) throw std::runtime_error("the dialog did not open");
        return *dialog;
    }

    rltest::TempWorkDir dir;
    std::unique_ptr<tk::Display> display;
    std::unique_ptr<tk::TestDriver> driver;
    std::optional<QPalette> original;
    std::shared_ptr<tk::Shell> host;
    std::unique_ptr<com::OleControlSite> site;
    std::unique_ptr<com::OleAutomation> automation;
    std::unique_ptr<BaseRLApp> window;
};

TEST_P(PaletteOnScreen, EveryTextInAColourOfItsOwnReads) {
    // The search panel: box, buttons and labels.
    tk::Composite* panel = openPanel();
    const QImage strip = picture(*host, "panel");
    for (tk::Text* box : rltest::controlsOf<tk::Text>(panel)) expectReads("the search box", box, strip);
    for (tk::Button* button : rltest::controlsOf<tk::Button>(panel)) {
        if (!button->getText().empty()) expectReads("the button " + button->getText(), button, strip);
    }
    for (tk::Label* label : rltest::controlsOf<tk::Label>(panel)) {
        if (!label->getText().empty()) expectReads("the label " + label->getText(), label, strip);
    }

    // The tracker in the portal's pane, on the window's white: its menu
    // titles and its buttons.
    host->setBounds(60, 60, 900, 700);
    window = std::make_unique<tracker::ui::RLAppLanternbay>(display.get(), host.get(), 581, 560, 133, 100, "");
    const QImage pane = picture(*host, "tracker-pane");
    expectReads("the tracker's menu titles", tk::qt::nativeWidget(*window->getComposite())->findChild<QMenuBar*>(),
                pane);
    for (tk::Button* button : rltest::controlsOf<tk::Button>(window->getButtons())) {
        expectReads("the tracker's button " + button->getText(), button, pane);
    }

    // The tracker's dialogs.
    writeUserColourPictures(dir);
    window = std::make_unique<BaseRLApp>();
    window->init(BaseRLApp::APP_TYPE_FARHAVEN, display.get(), nullptr, tk::SHELL_TRIM, true, true, "", nullptr);
    window->show();

    window->showAboutDialog();
    auto& about = lastDialog<tracker::ui::AboutDialog>();
    QImage shown = picture(*about.getShell(), "about");
    expectReads("the About box's web link", about.getWebsiteLabel(), shown);
    expectReads("the About box's mail link", about.getContactLabel(), shown);
    about.getShell()->dispose();

    window->showOptionsDialog();
    auto& options = lastDialog<tracker::ui::OptionsDialog>();
    expectReads("the Options note", options.getNoteLabel(), picture(*options.getShell(), "options"));
    options.getShell()->dispose();

    BaseRLApp::setAppType(BaseRLApp::APP_TYPE_LANTERNBAY);
    window->showSetupDialog();
    std::shared_ptr<SetupDialog> setup = window->getSetupDialog();
    ASSERT_NE(setup, nullptr);
    expectReads("the Users & Accounts note", setup->getNoteLabel(), picture(*setup->getShell(), "setup"));
    setup->getShell()->dispose();

    // The branded panel, one tab of accounts per user colour.
    BaseRLApp::setAppType(BaseRLApp::APP_TYPE_BRTW);
    for (const char* name : {"U1", "U2", "U3", "U4", "U5"}) RLPreferences::addUser(name);
    auto branded = std::make_shared<SetupDialog>(window->getMenuAndDialogShell(), window.get(), nullptr);
    branded->open();
    ASSERT_TRUE(driver->select(*branded->getMainFolder(), SetupDialog::MAIN_ACCOUNTS_TAB));
    branded->getMainFolder()->setSelection(SetupDialog::MAIN_ACCOUNTS_TAB);
    for (int user = 0; user < SetupDialog::USER_COLOR_COUNT; ++user) {
        ASSERT_TRUE(driver->select(*branded->getAccountsFolder(), user));
        branded->getAccountsFolder()->setSelection(user);
        // In the user's colour, as the edition shows it.
        EXPECT_EQ(branded->getStatusLabel()->getForeground(),
                  tk::Color(SetupDialog::USER_COLOR_REDS[user], SetupDialog::USER_COLOR_GREENS[user],
                            SetupDialog::USER_COLOR_BLUES[user]));
        const QImage panelShown = picture(*branded->getShell(), "brtw-panel-" + std::to_string(user));
        expectReads("the status in user " + std::to_string(user) + "'s colour", branded->getStatusLabel(),
                    panelShown);
    }
    branded->getShell()->dispose();
}

INSTANTIATE_TEST_SUITE_P(Desktops, PaletteOnScreen, ::testing::Values(kLight, kDark, kHighContrast),
                         [](const ::testing::TestParamInfo<Desktop>& info) {
                             return std::string(info.param.name == std::string("high-contrast") ? "HighContrast"
                                                : info.param.name == std::string("dark")        ? "Dark"
                                                                                                : "Light");
                         });

class DarkSearchBox : public PaletteOnScreen {};

// What is typed into the search box stands out from the box: its darkest
// or lightest pixel against the box's own colour.
TEST_P(DarkSearchBox, TypedTextReads) {
    tk::Composite* panel = openPanel();
    auto boxes = rltest::controlsOf<tk::Text>(panel);
    ASSERT_EQ(boxes.size(), 1u);
    auto* box = qobject_cast<QLineEdit*>(tk::qt::nativeWidget(*boxes[0]));
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(waitUntil([&] { return box->isVisible(); }));
    box->setFocus();
    box->selectAll();
    for (QChar c : QStringLiteral("fish & chips")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &release);
    }
    ASSERT_EQ(box->text().toStdString(), "fish & chips");
    // Inside the box's frame, whose outline is drawn in a colour of its own.
    const QImage shown = box->grab().toImage();
    const QRect inside = shown.rect().adjusted(4, 4, -4, -4);
    const tk::Color field = tkColour(mostShown(shown, inside));
    double best = 1;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            best = std::max(best, tk::contrastRatio(tkColour(shown.pixelColor(x, y)), field));
        }
    }
    EXPECT_GE(best, tk::READABLE_CONTRAST);
}

INSTANTIATE_TEST_SUITE_P(Dark, DarkSearchBox, ::testing::Values(kDark),
                         [](const ::testing::TestParamInfo<Desktop>&) { return std::string("Dark"); });

}  // namespace
