/*
 * Opens a modal tool window whose browser shows a message-center page, and sizes it from the page
 * URL's w= and h= values. The constructor blocks in its own event loop until the window is
 * disposed. Top-level link clicks in the page are cancelled. A link without "CloseWindow" opens
 * externally through LBApp. A "CloseWindow" link disposes the window later on the display thread.
 */
#include "portal/MessageCenter.h"

#include <memory>

#include "foundation/LogText.h"
#include "foundation/Logger.h"
#include "platform/system/NumberText.h"
#include "platform/toolkit/Toolkit.h"
#include "portal/LBApp.h"
#include "tracker/ui/SWTUtil.h"

namespace portal {

using foundation::LogText;
using foundation::Logger;

namespace {

// The whole number between the marker and the next "&" after it.
int parseValue(const std::string& url, const std::string& marker) {
    const size_t start = url.find(marker);
    if (start == std::string::npos) throw std::invalid_argument(marker + " is missing");
    const size_t from = start + marker.size();
    const size_t end = url.find('&', from);
    // A value must be followed by "&". For "...?w=400&h=300" the h= value is unended, so this
    // throws.
    if (end == std::string::npos) throw std::invalid_argument(marker + " is not ended by &");
    const std::string text = url.substr(from, end - from);
    const std::optional<int> value = sys::parseNumber<int>(text);
    if (!value) throw std::invalid_argument(marker + " is not a number");
    return *value;
}

}  // namespace

tk::Point MessageCenter::contentSize(const std::string& url) {
    tk::Point size{DEFAULT_WIDTH, DEFAULT_HEIGHT};
    try {
        size.x = parseValue(url, "w=");
        // Both values are assigned in turn. With "w=400&h=300" (h unended), x stays 400 and y
        // keeps DEFAULT_HEIGHT.
        size.y = parseValue(url, "h=");
    } catch (const std::exception&) {
        Logger::error("Unable to parse size from message center URL: " + LogText::escape(url));
    }
    return size;
}

MessageCenter::MessageCenter(tk::Display* display, tk::Shell* parentShell, const std::string& url) {
    auto shell = tk::make<tk::Shell>(parentShell, tk::TOOL | tk::TITLE | tk::CLOSE | tk::APPLICATION_MODAL);
    shell->setText(TITLE);
    auto browser = tk::make<tk::Browser>(shell, tk::NONE);
    const tk::Point size = contentSize(url);
    // For w=400, h=300 the browser is 418x322, while the shell below is set to 408x323.
    browser->setBounds(0, 0, size.x + 18, size.y + 22);
    browser->setUrl(url);
    // Only now: the first load of the message page is never acted on.
    std::weak_ptr<tk::Shell> weak = shell;
    // The listener holds only a weak reference, so it doesn't keep the shell alive.
    browser->addLocationChangingListener([weak](tk::Event& event) {
        // The page's own frames load in place.
        if (!event.top) return;
        Logger::info("Message center URL clicked: " + LogText::escape(event.location));
        // Setting doit to false cancels the navigation in the embedded browser.
        event.doit = false;
        if (event.location.find("CloseWindow") == std::string::npos) {
            LBApp::navigateExternally(event.location);
            return;
        }
        auto held = weak.lock();
        if (!held || held->isDisposed()) return;
        // Disposal is deferred until the listener has returned. The shell is locked and checked
        // again then, because it may already be gone.
        held->getDisplay()->asyncExec([weak] {
            auto done = weak.lock();
            if (done && !done->isDisposed()) done->dispose();
        });
    });
    tracker::ui::SWTUtil::initializeBrowserForPopups(display, *browser);
    shell->setSize(size.x + 8, size.y + 23);
    const tk::Point parent = parentShell->getLocation();
    // The window's right edge lines up with the parent's x plus SHELL_WIDTH, and its bottom edge
    // with the parent's y plus 686.
    shell->setLocation(parent.x + LBApp::SHELL_WIDTH - shell->getSize().x,
                       parent.y + 686 - shell->getSize().y);
    shell->open();
    // The constructor returns only after the shell is disposed, whether by a CloseWindow link or
    // by its close box.
    while (!shell->isDisposed()) {
        if (!display->readAndDispatch()) display->sleep();
    }
}

}  // namespace portal
