#include "tests/support/qml_page_shot.h"

#include "tests/support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vesk::test {

QImage shootPage(QQmlEngine& engine, const QUrl& url, const QVariantMap& properties, QSize size, const QString& path,
                 const std::function<bool(QObject*)>& ready, const QColor& windowColor)
{
    QQmlComponent component(&engine, url);
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    if (!component.isReady()) {
        return {};
    }
    std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
    auto* item = qobject_cast<QQuickItem*>(root.get());
    EXPECT_NE(item, nullptr);
    if (!item) {
        return {};
    }
    QQuickWindow window;
    if (windowColor.isValid()) {
        window.setColor(windowColor);
    }
    window.resize(size);
    item->setParentItem(window.contentItem());
    item->setSize(QSizeF(size));
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
    if (ready) {
        EXPECT_TRUE(waitUntil([&] { return ready(root.get()); }));
    }
    QTest::qWait(400);
    const QImage image = window.grabWindow();
    QDir().mkpath(QFileInfo(path).absolutePath());
    EXPECT_TRUE(image.save(path)) << path.toStdString();
    return image;
}

} // namespace vesk::test
