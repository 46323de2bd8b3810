// Warm-up's decode context: a public file is decoded at the budget of the
// view's box into the image provider, and not once its owner is gone.
#include "shared/image/app_image_provider.h"
#include "shared/image/feed_image_decode.h"
#include "tests/support/task_probe.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vesk {
namespace {

TEST(FeedImageDecodeContext, DecodesTheWarmedFileAtTheBoxesBudget)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("picture.png"));
    QImage picture(QSize(1000, 800), QImage::Format_RGB32);
    picture.fill(QColor(40, 120, 200));
    ASSERT_TRUE(picture.save(file));
    const QString source = QStringLiteral("https://media.vesk.test/img/picture.png");
    AppImageProvider provider;
    // 1000 × 800 in a 100 × 80 box at ratio 1: s = 0.1, rounded up to 32s.
    EXPECT_EQ(feedImageDecodeSize(QSize(1000, 800), QSizeF(100, 80), ImageFit::Cover, 1.0), QSize(128, 96));
    EXPECT_EQ(feedImageDecodeSize(QSize(100, 80), QSizeF(100, 80), ImageFit::Cover, 1.0), QSize()) << "full size";

    auto owner = std::make_unique<QObject>();
    const FeedImageDecodeContext context =
        appImageDecodeContext(owner.get(), provider, QSizeF(100, 80), ImageFit::Cover, 1.0);
    ASSERT_TRUE(context.owner);
    test::TaskProbe<void> decoding(context.decode(source, file));
    ASSERT_TRUE(decoding.wait());
    ASSERT_FALSE(decoding.failed()) << decoding.errorText().toStdString();
    EXPECT_TRUE(provider.decodedId(source, QSize(128, 96)));
    owner.reset();
    EXPECT_FALSE(context.owner) << "warmFeedImage skips the decode of a view that is gone";
}

} // namespace
} // namespace vesk
