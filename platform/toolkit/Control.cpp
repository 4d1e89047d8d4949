/*
 * Keeps a control's geometry, visibility, enablement, colors, font, cursor and tooltip in fields
 * and passes each change to the peer inside apply. The constructor checks the parent. attachTo
 * must run before any call that uses the peer, because computeSize, getBorderWidth and pushState
 * dereference m_peer directly. Window-system reports come in through the user* methods inside
 * fromUser. Geometry from either side goes through applyBounds, which sends the Move and Resize
 * events.
 */
#include "platform/toolkit/Control.h"

#include "platform/toolkit/Composite.h"
#include "platform/toolkit/Display.h"
#include "platform/toolkit/Shell.h"
#include "platform/toolkit/ToolkitException.h"

#include <algorithm>

namespace tk {

// Throws for a null parent, or for one that is disposed or being disposed, and otherwise returns
// that parent's display.
Display* Control::displayOf(Composite* parent) {
    if (parent == nullptr) throw ToolkitException(ERROR_NULL_ARGUMENT);
    if (parent->isDisposed() || parent->isBeingDisposed()) throw ToolkitException(ERROR_INVALID_ARGUMENT);
    return parent->getDisplay();
}

// A null parent is accepted here with no check. A non-null parent must be live and belong to the
// same display, or the constructor throws.
Control::Control(Display* display, Composite* parent, int style) : Widget(display, style), m_parent(parent) {
    if (parent != nullptr) {
        if (parent->isDisposed() || parent->isBeingDisposed()) throw ToolkitException(ERROR_INVALID_ARGUMENT);
        if (parent->getDisplay() != display) throw ToolkitException(ERROR_INVALID_PARENT);
    }
}

// The peer is stored before addChild, so the parent already sees a control with a peer.
// shared_from_this needs the control to be owned by a shared_ptr by this point. pushState then
// copies the cached fields to the new peer.
void Control::attachTo(std::unique_ptr<ControlPeer> peer) {
    if (!peer) throw ToolkitException(ERROR_NO_HANDLES);
    m_peer = std::move(peer);
    if (m_parent != nullptr) m_parent->addChild(std::static_pointer_cast<Control>(shared_from_this()));
    apply([this] { pushState(); });
}

// Visibility and enablement are sent only when false, since both fields start as true.
void Control::pushState() {
    m_peer->setBounds(m_bounds);
    if (!m_visible) m_peer->setVisible(false);
    if (!m_enabled) m_peer->setEnabled(false);
}

void Control::releasePeer() { m_peer.reset(); }

void Control::unlink() {
    // When the parent is already disposed, removeChild is skipped.
    if (m_parent != nullptr && !m_parent->isDisposed()) m_parent->removeChild(this);
}

CompositePeer* Control::parentPeer() const {
    if (m_parent == nullptr) return nullptr;
    return m_parent->getCompositePeer();
}

// Walks m_parent up to the topmost control. The dynamic_cast gives nullptr if that root is not a
// Shell.
Shell* Control::getShell() const {
    checkWidget();
    const Control* control = this;
    while (control->m_parent != nullptr) control = control->m_parent;
    return dynamic_cast<Shell*>(const_cast<Control*>(control));
}

void Control::setBounds(int x, int y, int width, int height) { setBounds(Rectangle{x, y, width, height}); }

void Control::setBounds(const Rectangle& bounds) {
    checkWidget();
    applyBounds(bounds, false);
}

Rectangle Control::getBounds() const {
    checkWidget();
    return m_bounds;
}

void Control::setLocation(int x, int y) {
    checkWidget();
    applyBounds(Rectangle{x, y, m_bounds.width, m_bounds.height}, false);
}

void Control::setLocation(const Point& location) { setLocation(location.x, location.y); }

Point Control::getLocation() const {
    checkWidget();
    return {m_bounds.x, m_bounds.y};
}

void Control::setSize(int width, int height) {
    checkWidget();
    applyBounds(Rectangle{m_bounds.x, m_bounds.y, width, height}, false);
}

void Control::setSize(const Point& size) { setSize(size.x, size.y); }

Point Control::getSize() const {
    checkWidget();
    return {m_bounds.width, m_bounds.height};
}

// Example: a request of {10,20,-5,30} over old bounds {10,20,0,30} becomes {10,20,0,30}, equals
// the old bounds and returns with no events. When fromUser is true the peer is not told. Move is
// sent before Resize. Resize and resized() are skipped if a listener disposed the control.
void Control::applyBounds(const Rectangle& requested, bool fromUser) {
    // Sizes below zero are taken as zero; positions may be anywhere.
    Rectangle bounds{requested.x, requested.y, std::max(0, requested.width), std::max(0, requested.height)};
    Rectangle old = m_bounds;
    if (bounds == old) return;
    m_bounds = bounds;
    if (!fromUser && m_peer) apply([&] { m_peer->setBounds(bounds); });
    bool moved = old.x != bounds.x || old.y != bounds.y;
    bool sized = old.width != bounds.width || old.height != bounds.height;
    if (moved) sendEvent(Move);
    if (sized && !isDisposed()) {
        sendEvent(Resize);
        if (!isDisposed()) resized();
    }
}

// The changed flag is ignored, and m_peer must already exist.
Point Control::computeSize(int widthHint, int heightHint, bool) {
    checkWidget();
    return m_peer->computeSize(widthHint, heightHint);
}

void Control::pack() {
    checkWidget();
    Point size = computeSize(DEFAULT, DEFAULT, true);
    setSize(size);
}

// When showing, Show goes out before the state changes, and placeForShowing runs after it. When
// hiding, the state and peer change first, then the focus is cleared if this control held it, then
// Hide is sent. Each step checks isDisposed because listeners may dispose the control.
void Control::setVisible(bool visible) {
    checkWidget();
    if (m_visible == visible) return;
    if (visible) {
        sendEvent(Show);
        if (isDisposed()) return;
        placeForShowing();
    }
    if (isDisposed()) return;
    m_visible = visible;
    apply([&] { m_peer->setVisible(visible); });
    if (!visible) {
        if (isFocusControl()) getDisplay()->focusChanged(nullptr);
        if (!isDisposed()) sendEvent(Hide);
    }
}

bool Control::getVisible() const {
    checkWidget();
    return m_visible;
}

bool Control::isVisible() const {
    checkWidget();
    // Walks up to the root, so a visible button inside a hidden composite gives false even though
    // getVisible gives true.
    for (const Control* c = this; c != nullptr; c = c->m_parent) {
        if (!c->m_visible) return false;
    }
    return true;
}

void Control::setEnabled(bool enabled) {
    checkWidget();
    if (m_enabled == enabled) return;
    m_enabled = enabled;
    apply([&] { m_peer->setEnabled(enabled); });
    // Disabling the focused control clears the display's focus.
    if (!enabled && isFocusControl()) getDisplay()->focusChanged(nullptr);
}

bool Control::getEnabled() const {
    checkWidget();
    return m_enabled;
}

bool Control::isEnabled() const {
    checkWidget();
    for (const Control* c = this; c != nullptr; c = c->m_parent) {
        if (!c->m_enabled) return false;
    }
    return true;
}

bool Control::canTakeFocus() const { return true; }

bool Control::setFocus() {
    checkWidget();
    // Refuses when canTakeFocus is false, or when this control or any ancestor is hidden or
    // disabled.
    if (!canTakeFocus() || !isVisible() || !isEnabled()) return false;
    getDisplay()->focusChanged(this);
    // focusChanged runs focus listeners that may dispose this control or move the focus. The peer
    // is asked only if the focus still rests here, and the result repeats that check.
    if (!isDisposed() && isFocusControl()) apply([this] { m_peer->setFocus(); });
    return !isDisposed() && isFocusControl();
}

bool Control::isFocusControl() const {
    checkWidget();
    return getDisplay()->getFocusControl() == this;
}

void Control::setForeground(const std::optional<Color>& color) {
    checkWidget();
    // A nullopt is stored and sent as is. getForeground then falls back to the display's system
    // color.
    m_foreground = color;
    apply([&] { m_peer->setForeground(color); });
}

Color Control::getForeground() const {
    checkWidget();
    return m_foreground ? *m_foreground : getDisplay()->getSystemColor(COLOR_WIDGET_FOREGROUND);
}

void Control::setBackground(const std::optional<Color>& color) {
    checkWidget();
    m_background = color;
    apply([&] { m_peer->setBackground(color); });
}

Color Control::getBackground() const {
    checkWidget();
    return m_background ? *m_background : getDisplay()->getSystemColor(COLOR_WIDGET_BACKGROUND);
}

void Control::setFont(const std::optional<Font>& font) {
    checkWidget();
    m_font = font;
    apply([&] { m_peer->setFont(font); });
}

Font Control::getFont() const {
    checkWidget();
    return m_font ? *m_font : getDisplay()->getSystemFont();
}

void Control::setCursor(const std::optional<Cursor>& cursor) {
    checkWidget();
    m_cursor = cursor;
    apply([&] { m_peer->setCursor(cursor); });
}

std::optional<Cursor> Control::getCursor() const {
    checkWidget();
    return m_cursor;
}

void Control::setToolTipText(const std::string& text) {
    checkWidget();
    m_toolTip = text;
    apply([&] { m_peer->setToolTipText(text); });
}

std::string Control::getToolTipText() const {
    checkWidget();
    return m_toolTip;
}

// A disposed sibling throws. With a parent, a sibling that is this control or has another parent
// is ignored without error. Otherwise the parent's order is updated before the peer's.
void Control::moveAbove(Control* sibling) {
    checkWidget();
    if (sibling != nullptr && (sibling->isDisposed() || sibling->isBeingDisposed())) {
        throw ToolkitException(ERROR_INVALID_ARGUMENT);
    }
    if (m_parent == nullptr) {
        // A shell moves among the windows of the screen.
        apply([&] { m_peer->moveAbove(sibling ? sibling->getShell()->m_peer.get() : nullptr); });
        return;
    }
    if (sibling == this || (sibling != nullptr && sibling->m_parent != m_parent)) return;
    m_parent->restack(this, sibling, true);
    apply([&] { m_peer->moveAbove(sibling ? sibling->m_peer.get() : nullptr); });
}

void Control::moveBelow(Control* sibling) {
    checkWidget();
    if (sibling != nullptr && (sibling->isDisposed() || sibling->isBeingDisposed())) {
        throw ToolkitException(ERROR_INVALID_ARGUMENT);
    }
    if (m_parent == nullptr) {
        apply([&] { m_peer->moveBelow(sibling ? sibling->getShell()->m_peer.get() : nullptr); });
        return;
    }
    if (sibling == this || (sibling != nullptr && sibling->m_parent != m_parent)) return;
    m_parent->restack(this, sibling, false);
    apply([&] { m_peer->moveBelow(sibling ? sibling->m_peer.get() : nullptr); });
}

int Control::getBorderWidth() const {
    checkWidget();
    return m_peer->getBorderWidth();
}

// Example: with m_bounds.x 5, clientOrigin().x 2 and x 3, px is 10 in the parent's client
// coordinates. The parent adds its own offsets in turn, up to the parentless control, whose
// outerToDisplay finishes the conversion.
Point Control::toDisplay(int x, int y) const {
    checkWidget();
    Point origin = clientOrigin();
    int px = m_bounds.x + origin.x + x;
    int py = m_bounds.y + origin.y + y;
    if (m_parent == nullptr) return outerToDisplay(px, py);
    return m_parent->toDisplay(px, py);
}

Point Control::toDisplay(const Point& point) const { return toDisplay(point.x, point.y); }

void Control::userFocusIn() {
    fromUser([this] {
        if (!canTakeFocus()) return;
        // Only the display's focus record changes here. The peer's setFocus is not called.
        getDisplay()->focusChanged(this);
    });
}

void Control::userMouse(int type, int button, int x, int y, int stateMask) {
    fromUser([&] {
        Event event;
        event.button = button;
        event.x = x;
        event.y = y;
        event.stateMask = stateMask;
        // A double click is sent with count 2, and every other mouse type with count 1.
        event.count = type == MouseDoubleClick ? 2 : 1;
        sendEvent(type, event);
    });
}

// Returns the event's doit after the listeners have run. A KeyDown of ESC that no listener vetoed,
// inside a shell that closesOnEscape, returns false and closes the shell.
bool Control::userKey(int type, int keyCode, char32_t character, int stateMask) {
    bool doit = true;
    fromUser([&] {
        Event event;
        event.keyCode = keyCode;
        event.character = character;
        event.stateMask = stateMask;
        sendEvent(type, event);
        doit = event.doit;
        if (!doit || type != KeyDown || keyCode != ESC || isDisposed()) return;
        // Escape in a dialog is its close box (Close listeners may refuse).
        Shell* shell = getShell();
        if (shell == nullptr || !shell->closesOnEscape()) return;
        // doit becomes false before close(), so the key counts as consumed even when Close
        // listeners keep the shell open.
        doit = false;
        shell->close();
    });
    return doit;
}

void Control::userBounds(const Rectangle& bounds) {
    // Passes fromUser true, so applyBounds updates the fields and sends events without calling the
    // peer's setBounds.
    fromUser([&] { applyBounds(bounds, true); });
}

}  // namespace tk
