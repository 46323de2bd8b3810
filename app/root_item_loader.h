#pragma once

#include <QString>
#include <QUrl>

class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace vesk {

// Creates the QML root at url as the window's content (owned by the
// window's content item, so it goes with the window). Returns null and fills
// error when the component cannot be loaded, does not build an Item, or fails
// while being created.
[[nodiscard]] QQuickItem* loadRootItem(QQmlEngine& engine, QQuickWindow& window, const QUrl& url, QString* error);

} // namespace vesk
