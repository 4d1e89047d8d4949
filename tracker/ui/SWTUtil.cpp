/*
 * Widget helpers shared by the tracker's windows, and the checks for addresses that leave the
 * program's browsers. Message boxes fall back to a log line and a closed-box answer, and the
 * colour, font and placement helpers are thin layers over the toolkit. Outside navigation funnels
 * into navigateExternally: launchBrowserLinksExternally cancels in-browser navigations that are
 * neither kept nor ads and hands them over, and initializeBrowserForPopups sends each popup's
 * first real address there through a hidden browser. File addresses are parsed by
 * localPathOfFileUrl, and isPageOfTracker lets only the tracker's own result pages in the working
 * folder through, checked on the resolved path.
 */
#include "tracker/ui/SWTUtil.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "foundation/HostTable.h"
#include "foundation/LogText.h"
#include "foundation/Logger.h"
#include "foundation/RLConstants.h"
#include "foundation/Messages.h"
#include "foundation/QuietEnd.h"
#include "foundation/StrUtil.h"
#include "platform/system/OpenUrl.h"
#include "platform/toolkit/Toolkit.h"

using foundation::HostTable;
using foundation::LogText;
using foundation::Logger;
using foundation::Messages;
using foundation::StrUtil;

namespace tracker::ui {

namespace {

// Role names looked up in HostTable at each call, so the addresses they stand for come from the
// table, not from this file.
const char* const AD_TRACKING_IMAGE = "AdTracking.image";
const char* const AD_SERVERS[] = {"AdServer1.site", "AdServer2.site", "AdServer3.site"};
// Frame markers are matched literally as substrings of the address, unlike the server roles above.
const char* const AD_FRAME_MARKERS[] = {"ad-160x600-", "ad-300x250-"};

// An empty part never matches, so an empty table entry or an empty keepPrefix matches no address
// instead of every one.
bool contains(const std::string& text, const std::string& part) {
    return !part.empty() && text.find(part) != std::string::npos;
}

// Value of one hexadecimal digit in either case, or -1 so the caller can reject the pair; for
// example 'b' gives 11.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The local path a file address names: "file://" with an empty or
// "localhost" host (or "file:" and the path alone), its query and fragment
// dropped, percent-decoded. Empty when it is no such address.
std::string localPathOfFileUrl(const std::string& url) {
    // The scheme is matched without regard to case, and its five characters are cut off.
    if (!StrUtil::startsWithIgnoreCase(url, "file:")) return "";
    std::string rest = url.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        rest.erase(0, 2);
        const size_t slash = rest.find('/');
        // An authority with no slash after it names no path.
        if (slash == std::string::npos) return "";
        const std::string host = rest.substr(0, slash);
        const bool local = host.empty() || (host.size() == 9 && StrUtil::startsWithIgnoreCase(host, "localhost"));
        if (!local) return "";
        rest.erase(0, slash);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path = StrUtil::percentDecode(rest);
    // Relative paths, and a NUL that %00 can decode to, are refused.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return "";
    return path;
}

// Whether path names one of the pages the tracker writes itself (the
// result pages, by their exact names in the working folder) once every
// symbolic link and "." or ".." is resolved; the resolved path is kept.
bool isPageOfTracker(const std::string& path, std::filesystem::path& resolved) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The working folder is made canonical too, so both sides of the parent comparison below are
    // resolved the same way.
    const fs::path folder = fs::canonical(fs::current_path(ec), ec);
    if (ec) return false;
    // canonical fails for a path that does not exist, including the empty one the parser returns
    // for refused addresses.
    resolved = fs::canonical(fs::path(path), ec);
    // Only a regular file directly in the folder passes; a page in a subfolder has a different
    // parent and is refused.
    if (ec || !fs::is_regular_file(resolved, ec) || resolved.parent_path() != folder) return false;
    const std::string base = foundation::RLConstants::ProductNameInternal();
    const std::string name = resolved.filename().string();
    // The name must equal the internal product name plus one of these suffixes exactly: with base
    // B only B.html, B-Summary.html and the three others pass.
    for (const char* page : {".html", "-Summary.html", "-Popup.html", "-Interstitial.html", "-Abbr.html"}) {
        if (name == base + page) return true;
    }
    return false;
}

}  // namespace

// ---- Message boxes ----------------------------------------------------------------

int SWTUtil::showMessageBox(tk::Shell* shell, const std::string& text, const std::string& title, int style) {
    // The box is only tried with a shell and no quiet end requested; every other path, including a
    // throw while opening the box, ends in the log line and the closed-box answer below.
    if (shell && !foundation::QuietEnd::isRequested()) {
        try {
            tk::MessageBox box(shell, style);
            box.setText(title);
            box.setMessage(text);
            return box.open();
        } catch (const std::exception& failure) {
            Logger::error("Unable to show the message box \"" + title + "\"", failure);
        }
    }
    Logger::info("Message not shown: " + title + ": " + text);
    // closeAnswer picks the answer from the style bits; for the YES|NO confirmation of removing a
    // user that is NO, which the caller treats as a refusal.
    return tk::MessageBox::closeAnswer(style);
}

int SWTUtil::showMessageBoxTitleKey(tk::Shell* shell, const std::string& text, const std::string& applicationName,
                                    const std::string& titleKey, int style) {
    return showMessageBox(shell, text, applicationName + " - " + Messages::get(titleKey), style);
}

int SWTUtil::showMessageBoxAllKeys(tk::Shell* shell, const std::string& textKey, const std::string& applicationName,
                                   const std::string& titleKey, int style) {
    return showMessageBoxTitleKey(shell, Messages::get(textKey), applicationName, titleKey, style);
}

// ---- Fonts and colours ------------------------------------------------------------

tk::Font SWTUtil::getBoldedFont(const tk::Font& font) {
    // Copies the font's data, adds the bold bit to whatever style it had, and builds a new font
    // from it, so an italic font stays italic.
    tk::FontData data = font.getFontData();
    data.style |= tk::BOLD;
    return tk::Font(data);
}

void SWTUtil::boldFontOnControl(tk::Control& control) { control.setFont(getBoldedFont(control.getFont())); }

tk::Color SWTUtil::getColor(int systemColourId) {
    tk::Display* display = tk::Display::getCurrent();
    // A thread with no current display falls back to the default display.
    if (!display) display = tk::Display::getDefault();
    return display->getSystemColor(systemColourId);
}

tk::Color SWTUtil::getColor(int red, int green, int blue) { return tk::Color(red, green, blue); }

void SWTUtil::setFixedForeground(tk::Control& control, const tk::Color& color) {
    const tk::Composite* parent = control.getParent();
    // What the text is drawn on: the parent's background, or the system widget background for a
    // control without a parent.
    const tk::Color under =
        parent ? parent->getBackground() : control.getDisplay()->getSystemColor(tk::COLOR_WIDGET_BACKGROUND);
    std::optional<tk::Color> own;
    // Only when the contrast falls below READABLE_CONTRAST does the control get a background of
    // its own.
    if (tk::contrastRatio(color, under) < tk::READABLE_CONTRAST) {
        const tk::Color white(255, 255, 255);
        const tk::Color black(0, 0, 0);
        // The choice goes to whichever of white or black gives the larger ratio against the
        // colour; a tie goes to white.
        own = tk::contrastRatio(color, white) >= tk::contrastRatio(color, black) ? white : black;
    }
    control.setForeground(color);
    // An empty value is passed when the colour already reads on what lies under it.
    control.setBackground(own);
}

tk::RGB SWTUtil::hexToRGB(const std::string& text) {
    int parts[3] = {0, 0, 0};
    // Anything but exactly six characters is refused before a digit is read.
    bool valid = text.size() == 6;
    // Each pass reads one pair and the loop stops at the first invalid pair, so 12zz34 throws
    // without reading 34; for 1A2b3C the parts are 26, 43 and 60.
    for (size_t i = 0; valid && i < 6; i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        valid = high >= 0 && low >= 0;
        parts[i / 2] = high * 16 + low;
    }
    if (!valid) throw std::invalid_argument("Not a colour of six hexadecimal digits: \"" + text + "\"");
    return tk::RGB{parts[0], parts[1], parts[2]};
}

std::string SWTUtil::rgbToHexString(const tk::RGB& rgb) {
    // Two digits per channel, so 26, 43, 60 gives 1A2B3C, upper case whatever case hexToRGB was
    // given.
    return convertIntToHex(rgb.red) + convertIntToHex(rgb.green) + convertIntToHex(rgb.blue);
}

std::string SWTUtil::convertIntToHex(int value) {
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    // Digits come out least significant first and each is put at the front; 10 gives A, padded
    // below to 0A, and 255 gives FF.
    unsigned int rest = static_cast<unsigned int>(value);
    do {
        text.insert(text.begin(), digits[rest % 16]);
        rest /= 16;
    } while (rest != 0);
    while (text.size() < 2) text.insert(text.begin(), '0');
    return text;
}

// ---- Placement ------------------------------------------------------------------------

tk::Point SWTUtil::calculateCenter(const tk::Point& size, const tk::Rectangle& area) {
    // Integer halves of the spare room: a 100 by 50 control in the area at 0,0 sized 400 by 300
    // lands at 150,125; a control larger than the area gets a negative spare and starts before the
    // area's origin.
    return tk::Point{area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2};
}

void SWTUtil::centerComposite(tk::Control& control, const tk::Rectangle& area) {
    control.setLocation(calculateCenter(control.getSize(), area));
}

void SWTUtil::removeSizeMenuItemsFromShell(tk::Shell& shell) { shell.removeSizeCommands(); }

// ---- Browser commands ---------------------------------------------------------------

bool SWTUtil::oleExecNoArgs(tk::Browser& browser, int commandId, int option) {
    // Passes the id and option straight to the browser; the boolean is the browser's own answer.
    return browser.execCommand(commandId, option);
}

// ---- Outside navigation ---------------------------------------------------------------

bool SWTUtil::isLocalPageUnder(const std::string& url, const std::string& folder) {
    const std::string path = localPathOfFileUrl(url);
    // A non-file or remote address, an empty folder or a relative folder gives false.
    if (path.empty() || folder.empty() || folder[0] != '/') return false;
    // Both sides are normalised lexically, without the disk, so dots are folded but symbolic links
    // are not followed.
    std::string base = std::filesystem::path(folder).lexically_normal().string();
    // The trailing slash keeps /data/pages from matching /data/pagesX/a.html, and means the folder
    // itself, without a file name, does not count as under it.
    if (base.back() != '/') base += '/';
    return std::filesystem::path(path).lexically_normal().string().starts_with(base);
}

// Only a case-sensitive prefix is compared, so about:blank#top also counts as blank.
bool SWTUtil::isURLForAboutBlank(const std::string& url) { return url.compare(0, 11, "about:blank") == 0; }

void SWTUtil::navigateExternally(const std::string& url) {
    if (isURLForAboutBlank(url)) {
        Logger::verbose("Not navigating externally to blank page");
        return;
    }
    // The tracking image address comes from the table; with no entry, no address is skipped on its
    // account.
    const std::string tracking = HostTable::get(AD_TRACKING_IMAGE);
    if (!tracking.empty() && url == tracking) return;
    Logger::verbose("navigateExternally: " + LogText::escape(url));
    try {
        // A file address never reaches openUrl: it returns after the check, opened or not.
        if (StrUtil::startsWithIgnoreCase(url, "file:")) {
            // Only the pages the tracker wrote itself open outside; anything
            // else on the disk (the programs of the folder among it) stays
            // closed.
            std::filesystem::path resolved;
            if (!isPageOfTracker(localPathOfFileUrl(url), resolved)) {
                Logger::info("Not navigating externally to " + LogText::escape(url) + ": not a page of the tracker");
            } else if (!sys::openFile(resolved.string())) {
                Logger::info("Not navigating externally to " + LogText::escape(url) + ": the file cannot be opened");
            }
            return;
        }
        // A false answer from the system layer is taken as a refused address and only logged.
        if (!sys::openUrl(url)) {
            Logger::info("Not navigating externally to " + LogText::escape(url) + ": not a web or mail address");
        }
    } catch (const std::exception& failure) {
        Logger::error("Cannot navigate externally to " + LogText::escape(url), failure);
    }
}

void SWTUtil::initializeBrowserForPopups(tk::Display* display, tk::Browser& browser) {
    browser.addOpenWindowListener([display](tk::Event& event) {
        // A shell that is never opened holds the browser that takes the window.
        auto shell = tk::make<tk::Shell>(display, tk::NONE);
        auto hidden = tk::make<tk::Browser>(shell, tk::NONE);
        // Only weak references to the shell go into the listeners, so they do not keep the shell
        // alive by themselves.
        std::weak_ptr<tk::Shell> weakShell = shell;
        hidden->addVisibilityShowListener([weakShell](tk::Event& shown) {
            // The shown event's widget is the hidden browser this listener was added to.
            auto* popup = static_cast<tk::Browser*>(shown.widget);
            popup->addLocationChangingListener([](tk::Event& changing) {
                if (changing.top) Logger::verbose("Popup changing: " + LogText::escape(changing.location));
            });
            popup->addLocationChangedListener([weakShell](tk::Event& changed) {
                // Frame navigations inside the popup are ignored; only top-level changes are
                // handed on.
                if (!changed.top) return;
                Logger::verbose("Popup changed: " + LogText::escape(changed.location));
                SWTUtil::navigateExternally(changed.location);
                // A blank page keeps the hidden window, so the real address that follows it still
                // reaches this listener.
                if (isURLForAboutBlank(changed.location)) return;
                // Handed on: the hidden window has served its purpose.
                auto held = weakShell.lock();
                if (!held || held->isDisposed()) return;
                // Disposal waits for the event loop, so the shell is not disposed from inside its
                // own browser's event; the second check covers a shell disposed in the meantime.
                held->getDisplay()->asyncExec([weakShell] {
                    auto done = weakShell.lock();
                    if (done && !done->isDisposed()) done->dispose();
                });
            });
        });
        event.browser = hidden;
    });
}

bool SWTUtil::isAdAddress(const std::string& url) {
    for (const char* marker : AD_FRAME_MARKERS) {
        if (contains(url, marker)) return true;
    }
    for (const char* role : AD_SERVERS) {
        // Each role's address is looked up afresh; a role with no table entry gives an empty
        // string, which matches nothing.
        if (contains(url, HostTable::get(role))) return true;
    }
    return false;
}

void SWTUtil::launchBrowserLinksExternally(tk::Browser& browser, const std::string& keepPrefix) {
    browser.addLocationChangingListener([keepPrefix](tk::Event& event) {
        // keepPrefix may occur anywhere in the address, not only at its start.
        if (contains(event.location, keepPrefix) || isAdAddress(event.location)) return;
        // Cancelling stops the load in this browser; the address then goes through
        // navigateExternally's own checks.
        event.doit = false;
        navigateExternally(event.location);
    });
}

}  // namespace tracker::ui
