#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"
#include "tests/support/test_build_paths.h"

#include <QDir>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Vesk_UiPlugin)

namespace vesk {
namespace {

// The caption page in a real window on the OpenGL scene graph; the shot is
// kept in the build's artifacts folder.
QImage shoot(bool dark, const QString& name)
{
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    UiServices::forEngine(&engine)->theme().setDark(dark);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/caption_test/CaptionPage.qml")));
    EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
    if (!component.isReady()) {
        return {};
    }
    std::unique_ptr<QObject> root(component.create());
    auto* item = qobject_cast<QQuickItem*>(root.get());
    QQuickWindow window;
    window.resize(460, 900);
    item->setParentItem(window.contentItem());
    window.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, 10000));
    QTest::qWait(400);
    const QImage image = window.grabWindow();
    QDir().mkpath(vesk::test::artifactFolder());
    EXPECT_TRUE(image.save(vesk::test::artifactFolder() + u'/' + name + QStringLiteral(".png")));
    return image;
}

TEST(CaptionScreenshots, EveryElementInBothPalettesCollapsedAndExpanded)
{
    for (const bool dark : {false, true}) {
        const QImage image = shoot(dark, dark ? QStringLiteral("caption-dark") : QStringLiteral("caption-light"));
        ASSERT_FALSE(image.isNull());
        // The accent of links and code shows somewhere on the page.
        bool accent = false;
        for (int y = 0; y < image.height() && !accent; y += 2) {
            for (int x = 0; x < image.width() && !accent; x += 1) {
                const QColor c = image.pixelColor(x, y);
                accent = c.blue() > 200 && c.red() < 120 && c.green() < 140;
            }
        }
        EXPECT_TRUE(accent);
    }
}

} // namespace
} // namespace vesk
