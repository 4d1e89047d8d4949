/*
 * Reads the X display's window tree over short-lived connections. It finds viewable top-level
 * windows by title, and can focus one, read its pixels or place it on the screen. forEachShown
 * walks the root's children bottom first; for an untitled one, such as a window manager's frame,
 * it takes the first titled child instead. Each public function installs ignoreErrors for its
 * whole walk and syncs before restoring the previous handler. That way, errors from windows
 * destroyed mid-walk still arrive while errors are ignored.
 */
#include "tests/support/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <functional>

namespace rltest {

namespace {

// Ignores the errors of windows that go while they are looked at.
int ignoreErrors(::Display*, XErrorEvent*) { return 0; }

// _NET_WM_NAME as UTF8_STRING is tried first, and WM_NAME through XFetchName only when that gives
// nothing. An empty or differently typed _NET_WM_NAME therefore falls back.
std::string titleOf(::Display* display, Window window) {
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    // The length argument counts 32-bit units, so up to 16384 bytes of title are read.
    if (XGetWindowProperty(display, window, netName, 0, 4096, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && type == utf8) {
        // With 8-bit data, count is the number of bytes, so the title keeps every byte of the
        // property.
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    if (!title.empty()) return title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// Each viewable child of the root, or the client inside a frame.
void forEachShown(::Display* display, const std::function<void(Window, const std::string&)>& visit) {
    Window root = DefaultRootWindow(display), parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // A window that is unmapped, unviewable or already gone (the call fails) is skipped.
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable) continue;
        std::string title = titleOf(display, children[i]);
        Window client = children[i];
        // Only one level down is searched; when no child has a title either, the window is passed
        // over without a visit.
        if (title.empty()) {
            // A frame of a window manager: its client is a child.
            Window r = 0, p = 0;
            Window* inner = nullptr;
            unsigned int n = 0;
            if (XQueryTree(display, children[i], &r, &p, &inner, &n)) {
                for (unsigned int j = 0; j < n && title.empty(); ++j) {
                    title = titleOf(display, inner[j]);
                    client = inner[j];
                }
                if (inner != nullptr) XFree(inner);
            }
        }
        if (!title.empty()) visit(client, title);
    }
    if (children != nullptr) XFree(children);
}

}  // namespace

std::vector<std::string> shownWindowTitles() {
    std::vector<std::string> titles;
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return titles;
    auto previous = XSetErrorHandler(ignoreErrors);
    forEachShown(display, [&](Window, const std::string& title) { titles.push_back(title); });
    // The sync makes the server answer or reject every request sent so far while ignoreErrors is
    // still the handler.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return titles;
}

int shownWindowsTitled(const std::string& title) {
    auto titles = shownWindowTitles();
    // Only exact, whole-title matches are counted.
    return static_cast<int>(std::count(titles.begin(), titles.end(), title));
}

bool focusWindowTitled(const std::string& title) {
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    auto previous = XSetErrorHandler(ignoreErrors);
    // The children of the root come bottom first: the last match is the
    // topmost, e.g. a box over a dialog of the same title.
    Window topmost = 0;
    forEachShown(display, [&](Window window, const std::string& shown) {
        if (shown == title) topmost = window;
    });
    const bool found = topmost != 0;
    if (found) {
        // RevertToPointerRoot sends the focus back to the pointer root if this window stops being
        // viewable.
        XRaiseWindow(display, topmost);
        XSetInputFocus(display, topmost, RevertToPointerRoot, CurrentTime);
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return found;
}

std::string focusedWindowTitle() {
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return "";
    auto previous = XSetErrorHandler(ignoreErrors);
    Window window = 0;
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    // Climbs from the focus window through its parents until one has a title. None, PointerRoot,
    // the root or a failed query leave the title empty.
    std::string title;
    // The focus may lie on a window inside the top-level one.
    while (window != None && window != PointerRoot && window != DefaultRootWindow(display)) {
        title = titleOf(display, window);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!title.empty() || !XQueryTree(display, window, &root, &parent, &children, &count)) break;
        // Only the parent is needed; the list of children is freed at once.
        if (children != nullptr) XFree(children);
        window = parent;
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return title;
}

// Picks the topmost matching window, as focusWindowTitled does; for a framed window this is the
// client, so the frame is not in the picture.
std::optional<WindowPicture> shownWindowPicture(const std::string& title) {
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    auto previous = XSetErrorHandler(ignoreErrors);
    Window topmost = 0;
    forEachShown(display, [&](Window window, const std::string& shown) {
        if (shown == title) topmost = window;
    });
    std::optional<WindowPicture> picture;
    XWindowAttributes attributes;
    if (topmost != 0 && XGetWindowAttributes(display, topmost, &attributes)) {
        // The image covers the window from its own origin at its current size; a failed capture
        // leaves the result empty.
        if (XImage* image = XGetImage(display, topmost, 0, 0, static_cast<unsigned>(attributes.width),
                                      static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)) {
            picture = WindowPicture{attributes.width, attributes.height, {}};
            // The product is taken in size_t so a large width times height cannot overflow int.
            picture->pixels.reserve(static_cast<size_t>(attributes.width) * static_cast<size_t>(attributes.height));
            for (int y = 0; y < attributes.height; ++y) {
                for (int x = 0; x < attributes.width; ++x) {
                    // Only the low 24 bits of each pixel value are kept.
                    picture->pixels.push_back(static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
                }
            }
            XDestroyImage(image);
        }
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return picture;
}

// The window is taken as unsigned long, the type of an X window id.
std::optional<ScreenPoint> shownWindowOrigin(unsigned long window) {
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return std::nullopt;
    auto previous = XSetErrorHandler(ignoreErrors);
    std::optional<ScreenPoint> origin;
    XWindowAttributes attributes;
    Window child = 0;
    int x = 0, y = 0;
    // Translating the window's (0, 0) to the root gives its screen position. The viewable check
    // makes an unmapped window give nothing, even though it has coordinates.
    if (XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable &&
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child)) {
        origin = ScreenPoint{x, y};
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return origin;
}

}  // namespace rltest
