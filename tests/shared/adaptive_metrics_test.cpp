#include "shared/layout/accessible_text_scaler.h"
#include "shared/layout/tolvane_adaptive_metrics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vesk {
namespace {

struct BandRow {
    double width;
    TolvaneDeviceClass band;
    double scale;
    double padding;
    double height;
    double icon;
};

TEST(TolvaneAdaptiveMetrics, WidthsFallIntoTheirBandsExactlyAtTheThresholds)
{
    using D = TolvaneDeviceClass;
    const BandRow rows[] = {
        {0, D::CompactPhone, 0.94, 14, 48, 22},        {359.9, D::CompactPhone, 0.94, 14, 48, 22},
        {360, D::Phone, 1.00, 16, 52, 24},             {429.9, D::Phone, 1.00, 16, 52, 24},
        {430, D::LargePhone, 1.06, 18, 54, 25},        {599.9, D::LargePhone, 1.06, 18, 54, 25},
        {600, D::Tablet, 1.10, 24, 58, 26},            {759.9, D::Tablet, 1.10, 24, 58, 26},
        {760, D::Tablet, 1.14, 28, 60, 26},            {839.9, D::Tablet, 1.14, 28, 60, 26},
        {840, D::Desktop, 1.08, 26, 56, 25},           {1199.9, D::Desktop, 1.08, 26, 56, 25},
        {1200, D::Desktop, 1.12, 32, 60, 26},          {3840, D::Desktop, 1.12, 32, 60, 26},
        {std::numeric_limits<double>::quiet_NaN(), D::CompactPhone, 0.94, 14, 48, 22},
    };
    for (const BandRow& row : rows) {
        SCOPED_TRACE(row.width);
        const TolvaneAdaptiveMetrics metrics = TolvaneAdaptiveMetrics::fromSize(QSizeF(row.width, 500), true);
        EXPECT_EQ(metrics.deviceClass(), row.band);
        EXPECT_DOUBLE_EQ(metrics.scaleFactor(), row.scale);
        EXPECT_DOUBLE_EQ(metrics.horizontalPadding(), row.padding);
        EXPECT_DOUBLE_EQ(metrics.controlHeight(), row.height);
        EXPECT_DOUBLE_EQ(metrics.iconSize(), row.icon);
    }
}

TEST(TolvaneAdaptiveMetrics, WithoutDesktopBandsAWideWindowIsAWideTablet)
{
    const TolvaneAdaptiveMetrics metrics = TolvaneAdaptiveMetrics::fromWidth(900, false);
    EXPECT_EQ(metrics, TolvaneAdaptiveMetrics(TolvaneDeviceClass::Tablet, 1.14, 28, 60, 26));
    EXPECT_TRUE(useTolvaneDesktopLayout(900));
    EXPECT_EQ(TolvaneAdaptiveMetrics::fromWidth(1500, false).deviceClass(), TolvaneDeviceClass::Tablet);
}

TEST(TolvaneAdaptiveMetrics, TheDesktopLayoutHoldsFrom840)
{
    EXPECT_FALSE(useTolvaneDesktopLayout(839.9));
    EXPECT_TRUE(useTolvaneDesktopLayout(840));
    EXPECT_FALSE(useTolvaneDesktopLayout(0));
    EXPECT_FALSE(useTolvaneDesktopLayout(std::numeric_limits<double>::quiet_NaN()));
}

TEST(TolvaneAdaptiveMetrics, ScaleMultipliesAndClamps)
{
    const struct {
        double factor;
        double expected;
    } rows[] = {{0.94, 62.04}, {1.0, 66}, {1.12, 73.92}, {1.14, 74}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.factor);
        const TolvaneAdaptiveMetrics metrics(TolvaneDeviceClass::Phone, row.factor, 16, 52, 24);
        EXPECT_NEAR(metrics.scale(66, 74, 62), row.expected, 1e-9);
    }
    const TolvaneAdaptiveMetrics compact;
    EXPECT_DOUBLE_EQ(compact.scale(52, 58, 48), 48.88);
    EXPECT_DOUBLE_EQ(compact.scale(10, 58, 48), 48);
}

TEST(AccessibleTextScaler, LargeTextNeverScalesBelowTheMinimum)
{
    const auto platform = std::make_shared<LinearTextScaler>(1.0);
    const auto large = tolvaneAccessibleTextScaler(platform, true);
    EXPECT_DOUBLE_EQ(large->textScaleFactor(), 1.15);
    EXPECT_DOUBLE_EQ(large->scale(20), 23);
    EXPECT_EQ(large->scale(0), 0);

    const auto bigger = tolvaneAccessibleTextScaler(std::make_shared<LinearTextScaler>(1.3), true);
    EXPECT_DOUBLE_EQ(bigger->textScaleFactor(), 1.3);
    EXPECT_DOUBLE_EQ(bigger->scale(20), 26);
}

TEST(AccessibleTextScaler, WithoutLargeTextTheBaseIsUsedItself)
{
    const auto platform = std::make_shared<LinearTextScaler>(1.2);
    EXPECT_EQ(tolvaneAccessibleTextScaler(platform, false), platform);
    const auto none = tolvaneAccessibleTextScaler(nullptr, false);
    EXPECT_DOUBLE_EQ(none->scale(14), 14);
}

TEST(AccessibleTextScaler, EqualityAndHashFollowTheBase)
{
    const AccessibleMinimumTextScaler a(std::make_shared<LinearTextScaler>(1.0));
    const AccessibleMinimumTextScaler b(std::make_shared<LinearTextScaler>(1.0));
    const AccessibleMinimumTextScaler c(std::make_shared<LinearTextScaler>(1.3));
    const LinearTextScaler bare(1.0);
    EXPECT_TRUE(a.equals(b));
    EXPECT_EQ(a.hash(), b.hash());
    EXPECT_FALSE(a.equals(c));
    EXPECT_FALSE(a.equals(bare));
    EXPECT_FALSE(bare.equals(a));
    EXPECT_NE(a.hash(), bare.hash());
}

} // namespace
} // namespace vesk
