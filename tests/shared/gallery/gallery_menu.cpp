#include "tests/shared/gallery/gallery_menu.h"

#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QTest>

#include <algorithm>

namespace vesk::test {

namespace {

QObject* menuOf(QQuickItem* button)
{
    return button ? button->property("menu").value<QObject*>() : nullptr;
}

} // namespace

QList<QQuickItem*> openGalleryMenu(QmlHarness& harness)
{
    QList<QQuickItem*> out;
    QQuickItem* button = harness.findItem(QStringLiteral("app-media-gallery-menu"));
    QObject* menu = menuOf(button);
    if (!button || !button->isVisible() || !menu) {
        return out;
    }
    if (!menu->property("opened").toBool()) {
        harness.click(button);
        waitUntil([&] { return menu->property("opened").toBool(); });
    }
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        out << entry;
    }
    // Laid out and on screen before anyone clicks one.
    waitUntil([&] {
        return std::all_of(
            out.begin(), out.end(), [](QQuickItem* e) { return e && e->isVisible() && e->width() > 0 && e->window(); });
    });
    QTest::qWait(30);
    return out;
}

void closeGalleryMenu(QmlHarness& harness, QQuickItem* gallery)
{
    QObject* menu = menuOf(harness.findItem(QStringLiteral("app-media-gallery-menu")));
    if (menu) {
        QMetaObject::invokeMethod(menu, "close");
        waitUntil([&] { return !menu->property("visible").toBool(); });
    }
    gallery->forceActiveFocus();
}

} // namespace vesk::test
