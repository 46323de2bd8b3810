#include "shared/brand/brand_marks.h"
#include "shared/services/ui_services.h"
#include "shared/theme/tolvane_theme.h"

#include "tests/support/qml_harness.h"

#include <QQuickWindow>

#include <QImage>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace vesk {
namespace {

const QByteArray kBrand = R"(
import QtQuick
import Vesk.Ui
Rectangle {
    width: 600; height: 500
    color: TolvaneTheme.bg
    VeskHeaderLogo { objectName: "header"; x: 20; y: 20; logoHeight: 181 }
    TolvaneBrandLogo { objectName: "logo"; x: 20; y: 220; width: 240; height: 264 }
}
)";

TEST(QmlBrandMarks, TheHeaderLogoLaysOutItsPartsByHeight)
{
    test::QmlHarness harness(QSize(600, 500));
    ASSERT_TRUE(harness.loadText(kBrand)) << harness.errors().toStdString();
    QQuickItem* mark = harness.findItem(QStringLiteral("header-logo-mark"));
    QQuickItem* lettering = harness.findItem(QStringLiteral("header-logo-lettering"));
    ASSERT_NE(mark, nullptr);
    EXPECT_NEAR(mark->height(), 163, 1e-6);
    EXPECT_NEAR(mark->width(), 187.55, 0.01);
    EXPECT_NEAR(lettering->height(), 132, 1e-6);
    EXPECT_NEAR(lettering->width(), 213, 1e-4);
    // Bottom-aligned.
    EXPECT_NEAR(mark->y() + mark->height(), lettering->y() + lettering->height(), 1e-6);
    EXPECT_NEAR(lettering->x() - (mark->x() + mark->width()), 46.5, 1e-6);
    QQuickItem* header = harness.findItem(QStringLiteral("header"));
    EXPECT_NEAR(header->implicitWidth(), 187.55 + 46.5 + 213, 0.01);
}

TEST(QmlBrandMarks, AThemeChangeSwapsTheLogoAndTintsTheLetteringInPlace)
{
    test::QmlHarness harness(QSize(600, 500));
    TolvaneTheme& theme = UiServices::forEngine(&harness.engine())->theme();
    theme.setDark(false);
    ASSERT_TRUE(harness.loadText(kBrand)) << harness.errors().toStdString();
    QQuickItem* logo = harness.findItem(QStringLiteral("brand-logo-image"));
    QQuickItem* lettering = harness.findItem(QStringLiteral("header-logo-lettering"));
    EXPECT_EQ(logo->property("source").toUrl(), BrandMarks::logo(false));
    EXPECT_EQ(lettering->property("tint").value<QColor>().alpha(), 0);
    theme.setDark(true);
    EXPECT_EQ(harness.findItem(QStringLiteral("brand-logo-image")), logo);
    EXPECT_EQ(harness.findItem(QStringLiteral("header-logo-lettering")), lettering);
    EXPECT_EQ(logo->property("source").toUrl(), BrandMarks::logo(true));
    EXPECT_EQ(lettering->property("tint").value<QColor>(), theme.ink());
}

TEST(QmlBrandMarks, TheArtworkIsDrawnByTheSoftwareRenderer)
{
    test::QmlHarness harness(QSize(600, 500));
    UiServices::forEngine(&harness.engine())->theme().setDark(false);
    ASSERT_TRUE(harness.loadText(kBrand)) << harness.errors().toStdString();
    const QImage image = harness.grab();
    ASSERT_FALSE(image.isNull());
    // The mark's tile is accent-blue near its centre; the page is white.
    const QColor tile = image.pixelColor(20 + 30, 20 + 90);
    EXPECT_GT(tile.blue(), 200);
    EXPECT_LT(tile.red(), 140);
    EXPECT_EQ(image.pixelColor(590, 10), QColor(Qt::white));
    // The lettering is drawn in the light palette's ink somewhere on its row.
    bool inkFound = false;
    for (int x = 254; x < 467 && !inkFound; ++x) {
        inkFound = image.pixelColor(x, 20 + 181 - 60).lightness() < 80;
    }
    EXPECT_TRUE(inkFound);
}

} // namespace
} // namespace vesk
