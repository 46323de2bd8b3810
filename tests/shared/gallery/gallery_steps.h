#pragma once

// What the gallery's page and route tests do to it: its menu, counter, keys
// and drags.

#include <QList>
#include <QPoint>
#include <QString>
#include <Qt>

class QQuickItem;

namespace vesk::test {

class QmlHarness;

// The gallery's media menu entries, the menu opened first and its entries
// laid out and on screen; none while the menu button is hidden.
[[nodiscard]] QList<QQuickItem*> openGalleryMenu(QmlHarness& harness);

// Closes the media menu and gives the focus back to `gallery`.
void closeGalleryMenu(QmlHarness& harness, QQuickItem* gallery);

// The counter's text, empty while it is hidden.
[[nodiscard]] QString galleryCounter(const QmlHarness& harness);

// One key press on the window, then a moment for the pager to react.
void pressGalleryKey(QmlHarness& harness, Qt::Key key);

// A one-finger drag from `from` by `by` in ten steps `stepMs` apart.
void dragGallery(QmlHarness& harness, QPoint from, QPoint by, int stepMs = 4);

} // namespace vesk::test
