/*
 * Sends fake key presses and releases through XTEST, each call on its own display connection that
 * is synced and closed before it returns. typeChord turns a key list into presses followed by
 * reversed releases. typeText maps each character to such a chord and adds Shift_L where the key's
 * first symbol differs from the character.
 */
#include "tests/support/XKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <string>

namespace rltest {

bool typeOnDisplay(const std::vector<std::pair<std::string, bool>>& keys) {
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    int event = 0, error = 0, major = 0, minor = 0;
    bool ok = XTestQueryExtension(display, &event, &error, &major, &minor);
    for (size_t i = 0; ok && i < keys.size(); ++i) {
        KeySym keysym = XStringToKeysym(keys[i].first.c_str());
        // An unknown name gives NoSymbol, and a known symbol that no key of the current map
        // produces gives keycode 0; both stop the loop.
        KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
        if (code == 0) {
            ok = false;
            break;
        }
        XTestFakeKeyEvent(display, code, keys[i].second ? True : False, CurrentTime);
    }
    // Syncing makes the server take the fake events before the connection closes; it runs even
    // when XTEST was missing.
    XSync(display, False);
    XCloseDisplay(display);
    return ok;
}

bool typeChord(const std::vector<std::string>& keys) {
    std::vector<std::pair<std::string, bool>> events;
    for (const auto& key : keys) events.emplace_back(key, true);
    // {"Control_L", "s"} gives press Control_L, press s, release s, release Control_L.
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) events.emplace_back(*key, false);
    return typeOnDisplay(events);
}

bool typeControlAlt(const std::string& key) { return typeChord({"Control_L", "Alt_L", key}); }

// This connection only maps characters to keys; it is closed before typing starts, and every chord
// opens its own.
bool typeText(const std::string& text) {
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    std::vector<std::vector<std::string>> chords;
    for (char c : text) {
        // Latin-1 key symbols are the characters' own codes.
        const KeySym symbol = static_cast<unsigned char>(c);
        const KeyCode code = XKeysymToKeycode(display, symbol);
        const std::string name = XKeysymToString(symbol) ? XKeysymToString(symbol) : "";
        if (code == 0 || name.empty()) {
            XCloseDisplay(display);
            return false;
        }
        // A character that is not the key's first symbol is typed shifted.
        const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
        chords.push_back(shifted ? std::vector<std::string>{"Shift_L", name} : std::vector<std::string>{name});
    }
    XCloseDisplay(display);
    for (const auto& chord : chords) {
        // Typing stops at the first failing chord; the characters before it have already been
        // sent.
        if (!typeChord(chord)) return false;
    }
    return true;
}

}  // namespace rltest
