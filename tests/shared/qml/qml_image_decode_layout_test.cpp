#include "shared/media/image_decode_layout.h"

#include "tests/support/qml_harness.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QByteArray kLayouts = R"(
import QtQuick
import Vesk.Ui
Item {
    width: 800; height: 600
    ImageDecodeLayout { objectName: "loose"; intrinsicSize: Qt.size(4000, 2000); availableWidth: 300; availableHeight: 500 }
    ImageDecodeLayout { objectName: "pinned"; intrinsicSize: Qt.size(4000, 2000); explicitWidth: 100; availableWidth: 300 }
    ImageDecodeLayout { objectName: "empty"; availableWidth: 300 }
    ImageDecodeLayout { objectName: "bound"; intrinsicSize: Qt.size(400, 200); availableWidth: parent.width / 4
        Rectangle { objectName: "fill"; width: parent.width; height: parent.height } }
}
)";

TEST(QmlImageDecodeLayout, TakesItsBoxBeforeTheImageIsBuilt)
{
    test::QmlHarness harness(QSize(800, 600));
    ASSERT_TRUE(harness.loadText(kLayouts)) << harness.errors().toStdString();
    const struct {
        const char* name;
        QSizeF size;
    } cases[] = {{"loose", {300, 150}}, {"pinned", {100, 50}}, {"empty", {0, 0}}, {"bound", {200, 100}}};
    for (const auto& c : cases) {
        QQuickItem* item = harness.findItem(QString::fromLatin1(c.name));
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(QSizeF(item->width(), item->height()), c.size) << c.name;
    }
    // The available box follows the parent: a resize lays the view out again.
    harness.root()->setProperty("width", 400);
    QQuickItem* bound = harness.findItem(QStringLiteral("bound"));
    EXPECT_EQ(QSizeF(bound->width(), bound->height()), QSizeF(100, 50));
    EXPECT_EQ(harness.findItem(QStringLiteral("fill"))->height(), 50);
    auto* pinned = qobject_cast<ImageDecodeLayout*>(harness.findItem(QStringLiteral("pinned")));
    ASSERT_NE(pinned, nullptr);
    EXPECT_DOUBLE_EQ(pinned->maxIntrinsicHeight(300), 150);
    EXPECT_DOUBLE_EQ(pinned->maxIntrinsicWidth(-1), 100);
}

} // namespace
} // namespace vesk
