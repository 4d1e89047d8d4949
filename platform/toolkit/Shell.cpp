/*
 * Implements a window: a shell keeps its title, image, minimum size, menu bar, default button and
 * window states itself, and passes each change to a backend peer. That peer is created in attach,
 * which also registers the shell with its parent shell or, for a top-level shell, with the
 * display. Program calls change the state and then apply it to the peer. The user* handlers, run
 * inside fromUser, take what the window system reports and send the matching events. Menus and
 * child shells are held by shared pointer and reported through collectOwned, and open shows,
 * activates and focuses the shell in that order.
 */
#include "platform/toolkit/Shell.h"

#include "platform/toolkit/Button.h"
#include "platform/toolkit/Display.h"
#include "platform/toolkit/Image.h"
#include "platform/toolkit/Menu.h"
#include "platform/toolkit/MenuItem.h"
#include "platform/toolkit/ToolkitException.h"

#include <algorithm>
#include <functional>

namespace tk {

namespace {
// Where a shell stands before the program places it.
constexpr Rectangle DEFAULT_BOUNDS{0, 0, 640, 480};

// Searches depth first in child order: a visible, enabled composite is searched before it is tried
// itself, so a group's first inner control gets the focus ahead of the group. Shells among the
// children are not searched into. Returns the control that took the focus, or nullptr when none
// did.
Control* firstFocusable(Composite& composite) {
    // The children list is in creation order, as the tab order goes.
    for (Control* child : composite.getChildren()) {
        if (!child->getVisible() || !child->getEnabled()) continue;
        if (auto* inner = dynamic_cast<Composite*>(child)) {
            if (dynamic_cast<Shell*>(child) == nullptr) {
                if (Control* found = firstFocusable(*inner)) return found;
            }
        }
        if (child->setFocus()) return child;
    }
    return nullptr;
}

// Gives false for nullptr, as when nothing has the focus.
bool inside(const Control* control, const Shell* shell) {
    return control != nullptr && control->getShell() == shell;
}
}  // namespace

// Both constructors leave the shell hidden, 640 by 480 at the top left corner, until it is shown.
Shell::Shell(Token, Display* display, int style) : Composite(display, nullptr, style) {
    m_visible = false;
    m_bounds = DEFAULT_BOUNDS;
}

Shell::Shell(Token, Shell* parent, int style) : Composite(displayOf(parent), nullptr, style), m_parentShell(parent) {
    m_visible = false;
    m_bounds = DEFAULT_BOUNDS;
}

// This must run once the shell is owned by a shared_ptr, since shared_from_this needs one. A child
// shell's peer gets its parent's peer. A backend that makes no peer throws ERROR_NO_HANDLES before
// the shell is registered anywhere. Registering stores a shared pointer, which keeps the shell
// alive with its parent or display.
void Shell::attach() {
    ShellPeer* parentPeer = m_parentShell ? m_parentShell->getShellPeer() : nullptr;
    auto peer = getDisplay()->backend().createShell(static_cast<ShellSite&>(*this), parentPeer, getStyle());
    if (!peer) throw ToolkitException(ERROR_NO_HANDLES);
    m_peer = std::move(peer);
    auto self = std::static_pointer_cast<Shell>(shared_from_this());
    if (m_parentShell != nullptr) {
        m_parentShell->addChildShell(self);
    } else {
        getDisplay()->addShell(self);
    }
    // Pushes the state set so far to the new peer.
    apply([this] { pushState(); });
}

void Shell::pushState() {
    Control::pushState();
}

ShellPeer* Shell::getShellPeer() const { return static_cast<ShellPeer*>(m_peer.get()); }

// Adds the shell's menus and child shells after what the composite reports.
void Shell::collectOwned(std::vector<Widget*>& out) const {
    Composite::collectOwned(out);
    for (auto& menu : m_menus) out.push_back(menu.get());
    for (auto& shell : m_shells) out.push_back(shell.get());
}

// Undoes the registration made in attach; a parent that is already disposed is skipped.
void Shell::unlink() {
    if (m_parentShell != nullptr) {
        if (!m_parentShell->isDisposed()) m_parentShell->removeChildShell(this);
    } else {
        getDisplay()->removeShell(this);
    }
}

void Shell::setText(const std::string& text) {
    checkWidget();
    m_text = text;
    apply([&] { getShellPeer()->setText(text); });
}

std::string Shell::getText() const {
    checkWidget();
    return m_text;
}

void Shell::setImage(const std::shared_ptr<Image>& image) {
    checkWidget();
    // A null image clears the icon; a disposed one is refused before any state changes.
    if (image && image->isDisposed()) throw ToolkitException(ERROR_INVALID_ARGUMENT);
    m_image = image;
    apply([&] { getShellPeer()->setImage(image ? image->getPeer() : nullptr); });
}

std::shared_ptr<Image> Shell::getImage() const {
    checkWidget();
    return m_image;
}

// The shell may be disposed during setVisible or setActive, so each later step checks first.
void Shell::open() {
    checkWidget();
    setVisible(true);
    if (isDisposed()) return;
    setActive();
    if (isDisposed()) return;
    focusInside();
}

// With no control of this shell focused, a live default button that takes the focus wins;
// otherwise the focus goes to the first visible, enabled control, in creation order, that takes
// it.
void Shell::focusInside() {
    Control* focus = getDisplay()->getFocusControl();
    if (inside(focus, this)) return;
    auto button = std::dynamic_pointer_cast<Button>(m_defaultButton.lock());
    if (button && !button->isDisposed() && button->setFocus()) return;
    firstFocusable(*this);
}

void Shell::placeForShowing() {
    const int style = getStyle();
    // Trimmed means a title bar and no NO_TRIM. Top-level shells are always kept in the client
    // area; a child shell is kept there only when it is trimmed and not inside its parent.
    const bool trimmed = (style & NO_TRIM) == 0 && (style & TITLE) != 0;
    if ((!trimmed || isInsideParent()) && m_parentShell != nullptr) return;
    const Rectangle area = getDisplay()->getClientArea();
    if (area.width <= 0 || area.height <= 0) return;
    const Rectangle bounds = getBounds();
    // Example: work area 0,0 1920x1040 and a shell at 1500,900 sized 640x480 give x = max(0,
    // min(1500, 1280)) = 1280 and y = max(0, min(900, 560)) = 560. A shell 2000 wide gets min(x,
    // -80) and then 0, so its left edge stays in the area.
    const int x = std::max(area.x, std::min(bounds.x, area.x + area.width - bounds.width));
    const int y = std::max(area.y, std::min(bounds.y, area.y + area.height - bounds.height));
    if (x != bounds.x || y != bounds.y) setLocation(x, y);
}

// A shell inside its parent has bounds in the parent's client area, so the parent maps them; any
// other shell's bounds are display coordinates already.
Point Shell::outerToDisplay(int x, int y) const {
    if (!isInsideParent()) return {x, y};
    return m_parentShell->toDisplay(x, y);
}

bool Shell::isInsideParent() const { return m_parentShell != nullptr && (getStyle() & INSIDE_PARENT) != 0; }

// A listener that sets doit to false keeps the shell; one that disposes the shell itself leaves
// nothing to dispose.
void Shell::close() {
    checkWidget();
    Event event;
    sendEvent(Close, event);
    if (event.doit && !isDisposed()) dispose();
}

void Shell::setActive() {
    checkWidget();
    // Hidden shells stay inactive. The display is told first, and the shell may be disposed during
    // that call, hence the checks before the peer is reached.
    if (!getVisible()) return;
    getDisplay()->shellActivated(this);
    if (!isDisposed()) apply([this] { getShellPeer()->setActive(); });
    // Part of another window: active means having the keyboard in it.
    if (!isDisposed() && isInsideParent()) focusInside();
}

bool Shell::isActive() const {
    checkWidget();
    return m_active;
}

// Sends Activate or Deactivate only on a real change, so repeated reports of the same state send
// nothing.
void Shell::activationChanged(bool active) {
    if (m_active == active) return;
    m_active = active;
    sendEvent(active ? Activate : Deactivate);
}

void Shell::setMinimumSize(int width, int height) { setMinimumSize(Point{width, height}); }

void Shell::setMinimumSize(const Point& size) {
    checkWidget();
    // Negative sizes become 0. Example: a minimum of 300x200 on a 400x150 shell gives setSize(400,
    // 200), growing only the side that is short.
    m_minimumSize = {std::max(0, size.x), std::max(0, size.y)};
    apply([&] { getShellPeer()->setMinimumSize(m_minimumSize); });
    Point current = getSize();
    if (current.x < m_minimumSize.x || current.y < m_minimumSize.y) {
        setSize(std::max(current.x, m_minimumSize.x), std::max(current.y, m_minimumSize.y));
    }
}

Point Shell::getMinimumSize() const {
    checkWidget();
    return m_minimumSize;
}

void Shell::setMenuBar(Menu* menu) {
    checkWidget();
    if (menu != nullptr) {
        if (menu->isDisposed()) throw ToolkitException(ERROR_INVALID_ARGUMENT);
        // A menu bar must be a BAR menu of this very shell; null removes it.
        if (menu->getShell() != this || (menu->getStyle() & BAR) == 0) throw ToolkitException(ERROR_INVALID_PARENT);
    }
    m_menuBar = menu;
    apply([&] { getShellPeer()->setMenuBar(menu ? menu->getPeer() : nullptr); });
}

Menu* Shell::getMenuBar() const {
    checkWidget();
    return m_menuBar;
}

void Shell::setDefaultButton(Button* button) {
    checkWidget();
    if (button != nullptr) {
        if (button->isDisposed()) throw ToolkitException(ERROR_INVALID_ARGUMENT);
        if (button->getShell() != this) throw ToolkitException(ERROR_INVALID_PARENT);
        // Held weakly, so a button that goes away reads as no default button rather than a
        // dangling one.
        m_defaultButton = button->shared_from_this();
    } else {
        m_defaultButton.reset();
    }
    apply([&] { getShellPeer()->setDefaultButton(button ? button->getButtonPeer() : nullptr); });
}

Button* Shell::getDefaultButton() const {
    checkWidget();
    auto button = std::dynamic_pointer_cast<Button>(m_defaultButton.lock());
    return button && !button->isDisposed() ? button.get() : nullptr;
}

void Shell::setMinimized(bool minimized) {
    checkWidget();
    // When the state is unchanged there is no peer call and no Iconify or Deiconify.
    if (m_minimized == minimized) return;
    m_minimized = minimized;
    apply([&] { getShellPeer()->setMinimized(minimized); });
    sendEvent(minimized ? Iconify : Deiconify);
}

bool Shell::getMinimized() const {
    checkWidget();
    return m_minimized;
}

void Shell::setMaximized(bool maximized) {
    checkWidget();
    if (m_maximized == maximized) return;
    m_maximized = maximized;
    // Unlike minimising, this sends no event.
    apply([&] { getShellPeer()->setMaximized(maximized); });
}

bool Shell::getMaximized() const {
    checkWidget();
    return m_maximized;
}

void Shell::removeSizeCommands() {
    checkWidget();
    m_sizeCommands = false;
    apply([this] { getShellPeer()->removeSizeCommands(); });
}

bool Shell::hasSizeCommands() const {
    checkWidget();
    return m_sizeCommands;
}

std::vector<Shell*> Shell::getShells() const {
    checkWidget();
    std::vector<Shell*> out;
    for (auto& shell : m_shells) {
        // Child shells in the middle of disposal are left out.
        if (!shell->isDisposed() && !shell->isBeingDisposed()) out.push_back(shell.get());
    }
    return out;
}

// Gives 0 for a modeless shell; otherwise only the style's modality bits, possibly more than one.
int Shell::getModality() const {
    return getStyle() & (APPLICATION_MODAL | PRIMARY_MODAL | SYSTEM_MODAL);
}

Point Shell::computeSize(int widthHint, int heightHint, bool changed) {
    return Composite::computeSize(widthHint, heightHint, changed);
}

void Shell::addMenu(const std::shared_ptr<Menu>& menu) { m_menus.push_back(menu); }

void Shell::removeMenu(Menu* menu) {
    // Removing the menu that serves as the menu bar also clears the menu bar.
    if (m_menuBar == menu) m_menuBar = nullptr;
    m_menus.erase(std::remove_if(m_menus.begin(), m_menus.end(), [menu](auto& m) { return m.get() == menu; }),
                  m_menus.end());
}

void Shell::addChildShell(const std::shared_ptr<Shell>& shell) { m_shells.push_back(shell); }

void Shell::removeChildShell(Shell* shell) {
    m_shells.erase(std::remove_if(m_shells.begin(), m_shells.end(), [shell](auto& s) { return s.get() == shell; }),
                   m_shells.end());
}

// The accelerator is normalised before the lookup. Returns false, and runs nothing, when there is
// no live menu bar, no item has the accelerator, or that item is disabled.
bool Shell::runAccelerator(int accelerator) {
    if (m_menuBar == nullptr || m_menuBar->isDisposed()) return false;
    MenuItem* item = m_menuBar->findAccelerator(MenuItem::normalizeAccelerator(accelerator));
    if (item == nullptr || !item->isEnabled()) return false;
    item->choose();
    return true;
}

bool Shell::closesOnEscape() const {
    const int style = getStyle();
    // Example: a DIALOG_TRIM child closes on Escape; a NO_TRIM child with CLOSE closes only when
    // made INSIDE_PARENT; a top-level shell never does.
    return m_parentShell != nullptr && (style & CLOSE) != 0 && ((style & NO_TRIM) == 0 || isInsideParent());
}

// Does the same as close, but inside fromUser, for the window's own close box.
void Shell::userClose() {
    fromUser([this] {
        Event event;
        sendEvent(Close, event);
        if (event.doit && !isDisposed()) dispose();
    });
}

// Deactivating clears the display's active shell only when it is still this one, so a late
// deactivation does not undo another shell's activation.
void Shell::userActivate(bool active) {
    fromUser([&] {
        if (active) {
            getDisplay()->shellActivated(this);
        } else if (getDisplay()->getActiveShell() == this) {
            getDisplay()->shellActivated(nullptr);
        }
    });
}

// Records a minimise or restore that the window system already did, without calling the peer, and
// sends the event only on change.
void Shell::userIconify(bool minimized) {
    fromUser([&] {
        if (m_minimized == minimized) return;
        m_minimized = minimized;
        sendEvent(minimized ? Iconify : Deiconify);
    });
}

void Shell::userFrame() {
    fromUser([this] {
        // A layout fills the client area as it now is.
        resized();
        // The shell may be gone after resized.
        if (!isDisposed()) sendEvent(FrameChanged);
    });
}

// The result comes out of fromUser through the captured flag; it is false when no menu-bar item
// took the accelerator.
bool Shell::userAccelerator(int accelerator) {
    bool taken = false;
    fromUser([&] { taken = runAccelerator(accelerator); });
    return taken;
}

}  // namespace tk
