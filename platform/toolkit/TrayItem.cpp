/*
 * A tray icon: attach makes its backend peer and hands the item to its tray, and unlink takes it
 * out again. Each setter keeps the value and applies it to the peer. What the user does with the
 * icon arrives through the user* handlers, each sending one event inside fromUser.
 */
#include "platform/toolkit/TrayItem.h"

#include "platform/toolkit/Display.h"
#include "platform/toolkit/Image.h"
#include "platform/toolkit/Menu.h"
#include "platform/toolkit/Style.h"
#include "platform/toolkit/ToolkitException.h"
#include "platform/toolkit/Tray.h"

namespace tk {

namespace {
// The check happens here because the base class needs the display in the constructor's initializer
// list, before any body runs; a null tray throws ERROR_NULL_ARGUMENT.
Display* trayDisplay(Tray* tray) {
    if (tray == nullptr) throw ToolkitException(ERROR_NULL_ARGUMENT);
    return tray->getDisplay();
}
}  // namespace

TrayItem::TrayItem(Token, Tray* parent, int style) : Widget(trayDisplay(parent), style), m_parent(parent) {}

void TrayItem::attach() {
    m_peer = getDisplay()->backend().createTrayItem(static_cast<TrayItemSite&>(*this), getStyle());
    if (!m_peer) throw ToolkitException(ERROR_NO_HANDLES);
    // The item joins its tray only once a peer exists, so a failed creation leaves the tray
    // unchanged.
    m_parent->addItem(std::static_pointer_cast<TrayItem>(shared_from_this()));
}

void TrayItem::releasePeer() { m_peer.reset(); }

void TrayItem::unlink() { m_parent->removeItem(this); }

void TrayItem::setImage(const std::shared_ptr<Image>& image) {
    checkWidget();
    if (image && image->isDisposed()) throw ToolkitException(ERROR_INVALID_ARGUMENT);
    m_image = image;
    apply([&] { m_peer->setImage(image ? image->getPeer() : nullptr); });
}

std::shared_ptr<Image> TrayItem::getImage() const {
    checkWidget();
    return m_image;
}

void TrayItem::setToolTipText(const std::string& text) {
    checkWidget();
    m_toolTip = text;
    apply([&] { m_peer->setToolTipText(text); });
}

std::string TrayItem::getToolTipText() const {
    checkWidget();
    return m_toolTip;
}

void TrayItem::setVisible(bool visible) {
    checkWidget();
    // An unchanged value makes no peer call.
    if (m_visible == visible) return;
    m_visible = visible;
    apply([&] { m_peer->setVisible(visible); });
}

bool TrayItem::getVisible() const {
    checkWidget();
    return m_visible;
}

void TrayItem::setMenu(const std::shared_ptr<Menu>& menu) {
    checkWidget();
    // Only a live POP_UP menu is taken; null removes the menu.
    if (menu && (menu->isDisposed() || (menu->getStyle() & POP_UP) == 0)) {
        throw ToolkitException(ERROR_INVALID_ARGUMENT);
    }
    apply([&] { m_peer->setMenu(menu ? menu->getPeer() : nullptr); });
}

// Each handler sends its event inside fromUser, marking it as the user's doing.
void TrayItem::userSelect() {
    fromUser([this] { sendEvent(Selection); });
}

void TrayItem::userDefaultSelect() {
    fromUser([this] { sendEvent(DefaultSelection); });
}

void TrayItem::userMenuDetect() {
    fromUser([this] { sendEvent(MenuDetect); });
}

}  // namespace tk
