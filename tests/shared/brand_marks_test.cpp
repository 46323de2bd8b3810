#include "shared/brand/brand_marks.h"

#include <QFile>
#include <QSvgRenderer>

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(VeskHeaderLogoLayout, ProportionsFollowTheHeight)
{
    const VeskHeaderLogoLayout layout = VeskHeaderLogoLayout::forHeight(181);
    EXPECT_DOUBLE_EQ(layout.markHeight, 163);
    EXPECT_NEAR(layout.markWidth, 187.55, 0.01);
    EXPECT_NEAR(layout.gap, 46.5, 1e-9);
    EXPECT_DOUBLE_EQ(layout.letteringHeight, 132);
    EXPECT_NEAR(layout.letteringWidth, 213, 1e-6);
    EXPECT_NEAR(layout.width, 187.55 + 46.5 + 213, 0.01);
    const VeskHeaderLogoLayout splash = BrandMarks::headerLayout(82);
    EXPECT_NEAR(splash.markHeight, 82 * 163.0 / 181.0, 1e-9);
}

TEST(BrandMarks, TheArtworkHasTheProportionsTheHeaderAssumes)
{
    // The artwork lives in the Vesk.Ui module's resources, linked in here.
    for (const QUrl& url : {BrandMarks::headerMark(), BrandMarks::headerLettering(), BrandMarks::logo(true),
                            BrandMarks::logo(false)}) {
        SCOPED_TRACE(url.toString().toStdString());
        QSvgRenderer renderer(u':' + url.path());
        ASSERT_TRUE(renderer.isValid());
    }
    const QSizeF mark = QSvgRenderer(u':' + BrandMarks::headerMark().path()).viewBoxF().size();
    EXPECT_NEAR(mark.width() / mark.height(), VeskHeaderLogoLayout::kMarkAspect, 1e-4);
    const QSizeF lettering = QSvgRenderer(u':' + BrandMarks::headerLettering().path()).viewBoxF().size();
    EXPECT_NEAR(lettering.width() / lettering.height(), VeskHeaderLogoLayout::kLetteringAspect, 1e-4);
    EXPECT_EQ(BrandMarks::accessibleName(), QStringLiteral("Vesk"));
}

} // namespace
} // namespace vesk
