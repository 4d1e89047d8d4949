/*
 * Links native widgets to their toolkit peers and picks readable colours for them. A peer's
 * address is stored as an integer property on its widget. ownerOf climbs the parents to the first
 * marked widget without leaving the window, which lets event filters tell their own parts from a
 * child control's. readablePalette pairs each text role with its background role and sets
 * whichever colour the caller left unset by contrast. refreshChildColours then walks the tree so
 * that descendant peers with colours of their own choose them again.
 */
#include "platform/toolkit/qt/QtControlPeer.h"

namespace tk::qt {

namespace {
constexpr const char* OWNER_PROPERTY = "tkPeer";
}

QtWidgetPeer* QtWidgetPeer::ownerOf(QWidget* widget) {
    for (QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        QVariant owner = w->property(OWNER_PROPERTY);
        if (owner.isValid()) {
            auto* peer = reinterpret_cast<QtWidgetPeer*>(owner.value<quintptr>());
            if (peer != nullptr) return peer;
        }
        // The window itself is still checked, but no widget above it is.
        if (w->isWindow()) break;
    }
    return nullptr;
}

void QtWidgetPeer::markOwner(QWidget* widget, QtWidgetPeer* owner) {
    if (widget == nullptr) return;
    widget->setProperty(OWNER_PROPERTY, owner != nullptr ? QVariant::fromValue(reinterpret_cast<quintptr>(owner))
                                                          : QVariant());
}

bool QtWidgetPeer::firstReport(const QInputEvent* event) {
    // These statics remember the last event reported. When the same event object reaches a
    // parent's filter with the same type and timestamp, an earlier control already reported it.
    static const QInputEvent* last = nullptr;
    static QEvent::Type lastType = QEvent::None;
    static quint64 lastTime = 0;
    if (event == last && event->type() == lastType && event->timestamp() == lastTime) return false;
    last = event;
    lastType = event->type();
    lastTime = event->timestamp();
    return true;
}

namespace {

bool reads(const QColor& text, const QColor& background) {
    return contrastRatio(fromQColor(text), fromQColor(background)) >= READABLE_CONTRAST;
}

// candidate where it reads on other, else black or white, whichever reads
// better.
QColor readableOn(const QColor& other, const QColor& candidate) {
    if (reads(candidate, other)) return candidate;
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrastRatio(fromQColor(black), fromQColor(other)) >= contrastRatio(fromQColor(white), fromQColor(other))
               ? black
               : white;
}

// A quieter text colour for disabled controls and placeholders: text moved
// towards the background as far as it still reads.
QColor muted(const QColor& text, const QColor& background) {
    QColor best = text;
    // Steps of one twentieth go at most halfway: step 4 gives t = 0.2, a colour one fifth of the
    // way to the background. The first mix that fails the contrast ends the search, and the last
    // one that read is kept.
    for (int step = 1; step <= 10; ++step) {
        const double t = step / 20.0;
        QColor mix = QColor::fromRgbF(text.redF() + (background.redF() - text.redF()) * t,
                                      text.greenF() + (background.greenF() - text.greenF()) * t,
                                      text.blueF() + (background.blueF() - text.blueF()) * t);
        if (!reads(mix, background)) break;
        best = mix;
    }
    return best;
}

}  // namespace

QPalette readablePalette(const QPalette& under, const std::optional<Color>& fg, const std::optional<Color>& bg) {
    QPalette palette;
    palette.setResolveMask(0);
    // Each text role with the background role it is drawn on.
    const std::pair<QPalette::ColorRole, QPalette::ColorRole> pairs[] = {
        {QPalette::WindowText, QPalette::Window}, {QPalette::Text, QPalette::Base},
        {QPalette::ButtonText, QPalette::Button}};
    for (auto [textRole, backRole] : pairs) {
        const QColor back = bg ? toQColor(*bg) : under.color(QPalette::Active, backRole);
        const QColor text = fg ? toQColor(*fg) : readableOn(back, under.color(QPalette::Active, textRole));
        // Both given: the caller's pair stands as it is.
        const QColor fill = bg ? back : readableOn(text, back);
        // The background role is set only when given or when it had to change for the text, so an
        // untouched role keeps inheriting.
        if (bg || fill != back) palette.setColor(backRole, fill);
        palette.setColor(textRole, text);
        palette.setColor(QPalette::Disabled, textRole, muted(text, fill));
        if (textRole == QPalette::Text) palette.setColor(QPalette::PlaceholderText, muted(text, fill));
    }
    if (bg) {
        // Bevels and frames in shades of the new background.
        const QPalette shades(toQColor(*bg), toQColor(*bg));
        for (auto role : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow}) {
            palette.setColor(role, shades.color(QPalette::Active, role));
        }
        palette.setColor(QPalette::AlternateBase, toQColor(*bg));
    }
    return palette;
}

void refreshChildColours(QWidget* widget) {
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // A window does not take its parent's palette.
        if (child == nullptr || child->isWindow()) continue;
        QVariant owner = child->property(OWNER_PROPERTY);
        auto* peer = owner.isValid() ? reinterpret_cast<QtWidgetPeer*>(owner.value<quintptr>()) : nullptr;
        // A child whose mark names a peer of another widget, or whose peer has no colours of its
        // own, is descended into here; a peer that reapplies its colours recurses itself.
        if (peer == nullptr || peer->widget() != child || !peer->refreshColours()) refreshChildColours(child);
    }
}

QWidget* containerOf(CompositePeer& parent) {
    if (auto* container = dynamic_cast<QtContainer*>(&parent)) return container->container();
    return widgetOf(&parent);
}

QWidget* widgetOf(ControlPeer* peer) {
    auto* native = dynamic_cast<QtWidgetPeer*>(peer);
    return native != nullptr ? native->widget() : nullptr;
}

}  // namespace tk::qt
