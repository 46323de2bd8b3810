#include "tests/shared/gallery/gallery_steps.h"

#include "tests/support/qml_harness.h"
#include "tests/support/wait_until.h"

#include <QPointingDevice>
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

QString galleryCounter(const QmlHarness& harness)
{
    QQuickItem* pill = harness.findItem(QStringLiteral("app-media-gallery-counter"));
    return pill && pill->isVisible() ? pill->property("text").toString() : QString();
}

void pressGalleryKey(QmlHarness& harness, Qt::Key key)
{
    QTest::keyClick(harness.window(), key);
    QTest::qWait(10);
}

void dragGallery(QmlHarness& harness, QPoint from, QPoint by, int stepMs)
{
    QPointingDevice* device = QTest::createTouchDevice();
    QTest::touchEvent(harness.window(), device).press(0, from);
    for (int i = 1; i <= 10; ++i) {
        QTest::touchEvent(harness.window(), device).move(0, from + by * i / 10);
        QTest::qWait(stepMs);
    }
    QTest::touchEvent(harness.window(), device).release(0, from + by);
    QTest::qWait(20);
}

} // namespace vesk::test
