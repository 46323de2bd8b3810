#include "shared/chrome/app_keyboard_dismiss.h"

#include <QMouseEvent>
#include <QQuickWindow>
#include <QTouchEvent>

namespace vesk {

AppKeyboardDismissScope::AppKeyboardDismissScope(QQuickItem* parent) : QQuickItem(parent) { }

void AppKeyboardDismissScope::setKeepFocus(bool keep)
{
    if (m_keepFocus != keep) {
        m_keepFocus = keep;
        Q_EMIT keepFocusChanged();
    }
}

bool dismissKeyboardFocus(QQuickWindow* window)
{
    if (!window) {
        return false;
    }
    QQuickItem* focused = window->activeFocusItem();
    if (!focused || focused == window->contentItem()) {
        return false;
    }
    // The nearest scope decides.
    for (QQuickItem* item = focused; item; item = item->parentItem()) {
        if (auto* scope = qobject_cast<AppKeyboardDismissScope*>(item)) {
            if (scope->keepFocus()) {
                return false;
            }
            break;
        }
    }
    focused->setFocus(false);
    return true;
}

AppKeyboardDismissRegion::AppKeyboardDismissRegion(QQuickItem* parent) : QQuickItem(parent) { }

AppKeyboardDismissRegion::~AppKeyboardDismissRegion()
{
    watch(nullptr);
}

void AppKeyboardDismissRegion::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemSceneChange) {
        watch(value.window);
    }
    QQuickItem::itemChange(change, value);
}

void AppKeyboardDismissRegion::watch(QQuickWindow* window)
{
    if (m_window) {
        m_window->removeEventFilter(this);
    }
    m_window = window;
    if (m_window) {
        m_window->installEventFilter(this);
    }
}

bool AppKeyboardDismissRegion::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || !isVisible() ||
        (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::TouchBegin)) {
        return false;
    }
    const auto* pointer = static_cast<const QPointerEvent*>(event);
    if (pointer->points().isEmpty()) {
        return false;
    }
    const QPointF scene = pointer->points().first().scenePosition();
    if (!contains(mapFromScene(scene))) {
        return false;
    }
    // A press on the focused item itself leaves its focus alone.
    QQuickItem* focused = m_window->activeFocusItem();
    if (focused && focused != m_window->contentItem() && focused->contains(focused->mapFromScene(scene))) {
        return false;
    }
    dismissKeyboardFocus(m_window);
    return false;
}

} // namespace vesk
