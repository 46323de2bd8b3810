#pragma once

#include <QList>

class QQuickItem;

namespace vesk::test {

class QmlHarness;

// The gallery's media menu entries, the menu opened first and its entries
// laid out and on screen; none while the menu button is hidden.
[[nodiscard]] QList<QQuickItem*> openGalleryMenu(QmlHarness& harness);

// Closes the media menu and gives the focus back to `gallery`.
void closeGalleryMenu(QmlHarness& harness, QQuickItem* gallery);

} // namespace vesk::test
