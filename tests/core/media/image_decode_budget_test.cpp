#include "core/media/image_decode_budget.h"
#include "core/media/local_image_decode.h"

#include "core/util/async/blocking_wait.h"
#include "core/util/errors.h"
#include "tests/support/test_files.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace vesk {
namespace {

using Box = ImageBoxConstraints;

struct BudgetCase {
    const char* name;
    Box constraints;
    ImageFit fit;
    QSizeF pixels;
    double ratio;
    std::optional<ImageDecodeBudget> expected;
};

class ImageDecodeBudgetCases : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(ImageDecodeBudgetCases, DecodesNoLargerThanShown)
{
    const BudgetCase& c = GetParam();
    EXPECT_EQ(imageDecodeBudget(c.constraints, c.fit, std::nullopt, c.pixels, std::nullopt, c.ratio, 1), c.expected)
        << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageDecodeBudgetCases,
    ::testing::Values(
        BudgetCase{"cover at ratio 2 rounds up to 32", Box::tight(400, 300), ImageFit::Cover, {4000, 3000}, 2,
                   ImageDecodeBudget{800, 608, {400, 300}}},
        BudgetCase{"no downscale needed", Box::tight(600, 600), ImageFit::Cover, {1000, 1000}, 2, std::nullopt},
        BudgetCase{"pixel cap then rounded down", Box::tight(5000, 5000), ImageFit::Cover, {10000, 10000}, 2,
                   ImageDecodeBudget{2896, 2896, {5000, 5000}}},
        BudgetCase{"s 0.995 rounds to the image itself", Box::tight(995, 995), ImageFit::Fill, {1000, 1000}, 1,
                   std::nullopt},
        BudgetCase{"s 0.99 gives 992", Box::tight(990, 990), ImageFit::Fill, {1000, 1000}, 1,
                   ImageDecodeBudget{992, 992, {990, 990}}},
        BudgetCase{"loose box keeps the aspect", Box{0, 200, 0, 200}, ImageFit::Contain, {4000, 2000}, 1,
                   ImageDecodeBudget{224, 128, {200, 100}}},
        BudgetCase{"edge cap for a long strip", Box{0, Box::kUnbounded, 0, Box::kUnbounded}, ImageFit::Contain,
                   {8192, 100}, 1, ImageDecodeBudget{4096, 64, {8192, 100}}},
        BudgetCase{"zero width", Box::tight(100, 100), ImageFit::Cover, {0, 100}, 1, std::nullopt},
        BudgetCase{"not finite", Box::tight(100, 100), ImageFit::Cover, {NAN, 100}, 1, std::nullopt},
        BudgetCase{"zero ratio", Box::tight(100, 100), ImageFit::Cover, {1000, 1000}, 0, std::nullopt},
        BudgetCase{"empty box", Box::tight(0, 0), ImageFit::Cover, {1000, 1000}, 1, std::nullopt}));

TEST(ImageDecodeBudget, ExplicitSizeTightensTheBoxAndScaleCounts)
{
    const auto budget =
        imageDecodeBudget(Box{0, 1000, 0, 1000}, ImageFit::Cover, 150.0, QSizeF(4000, 3000), 200.0, 1, 2);
    ASSERT_TRUE(budget);
    EXPECT_EQ(budget->layoutSize, QSizeF(200, 150));
    EXPECT_EQ(budget->decodeWidth, 224);
    EXPECT_EQ(budget->decodeHeight, 160);
}

struct SizingCase {
    const char* name;
    ImageDecodeSizing sizing;
    Box constraints;
    QSizeF size;
    double maxHeightFor300;
    double minHeightFor300;
};

class ImageDecodeSizingCases : public ::testing::TestWithParam<SizingCase> {};

TEST_P(ImageDecodeSizingCases, SizesBeforeTheImageIsBuilt)
{
    const SizingCase& c = GetParam();
    EXPECT_EQ(c.sizing.dryLayout(c.constraints), c.size) << c.name;
    EXPECT_DOUBLE_EQ(c.sizing.maxIntrinsicHeight(300), c.maxHeightFor300) << c.name;
    EXPECT_DOUBLE_EQ(c.sizing.minIntrinsicHeight(300), c.minHeightFor300) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImageDecodeSizingCases,
    ::testing::Values(
        SizingCase{"intrinsic size kept in aspect", {QSizeF(400, 200), {}, {}}, Box{0, 300, 0, 500}, {300, 150}, 150,
                   0},
        SizingCase{"explicit width pins, height follows", {QSizeF(400, 200), 100.0, {}}, Box{0, 300, 0, 500},
                   {100, 50}, 150, 150},
        SizingCase{"explicit width beyond the box is clamped", {QSizeF(400, 200), 600.0, {}}, Box{0, 300, 0, 500},
                   {300, 150}, 150, 150},
        SizingCase{"no size takes the smallest", {{}, {}, {}}, Box{20, 300, 10, 500}, {20, 10}, 0, 0},
        SizingCase{"both explicit", {QSizeF(400, 200), 80.0, 80.0}, Box{0, 300, 0, 500}, {80, 80}, 80, 80}));

TEST(ImageDecodeSizing, UnboundedWidthQueryIsLoose)
{
    const ImageDecodeSizing sizing{QSizeF(400, 200), {}, {}};
    EXPECT_DOUBLE_EQ(sizing.maxIntrinsicHeight(Box::kUnbounded), 200);
    EXPECT_DOUBLE_EQ(sizing.maxIntrinsicWidth(100), 200);
}

TEST(BoundedDecodeSize, KeepsWithinPixelsAndEdge)
{
    EXPECT_EQ(boundedDecodeSize(QSize(6000, 4000), 12500000, 5000), QSize(4330, 2886));
    EXPECT_EQ(boundedDecodeSize(QSize(6000, 4000), 3686400, 1920), QSize(1920, 1280));
    EXPECT_EQ(boundedDecodeSize(QSize(800, 600), 3686400, 1920), QSize(800, 600));
    EXPECT_EQ(boundedDecodeSize(QSize(100000, 1), 3686400, 1920), QSize(1920, 1));
}

class LocalImageDecode : public ::testing::Test {
protected:
    // A picture made by ffmpeg, so the decoder reads what a camera would give.
    QString picture(const QString& name, int width, int height)
    {
        const QString path = m_dir.filePath(name);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                      QStringLiteral("-i"), QStringLiteral("testsrc2=size=%1x%2").arg(width).arg(height),
                      QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-y"), path});
        EXPECT_TRUE(ffmpeg.waitForFinished(60000)) << "ffmpeg";
        EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAllStandardError().toStdString();
        return path;
    }

    QString messageOf(const QString& path)
    {
        try {
            (void)blockingWait(decodeBoundedLocalImage(path, 3686400, 1920));
        } catch (const FormatError& error) {
            return error.message();
        }
        return {};
    }

    QTemporaryDir m_dir;
};

TEST_F(LocalImageDecode, DecodesCameraSizedPicturesWithinTheBounds)
{
    for (const char* name : {"big.jpg", "big.png"}) {
        const QString path = picture(QString::fromLatin1(name), 6000, 4000);
        EXPECT_EQ(encodedImageInfoForFile(path), (EncodedImageInfo{QSize(6000, 4000), 1})) << name;
        EXPECT_EQ(blockingWait(decodeBoundedLocalImage(path, 12500000, 5000)).size(), QSize(4330, 2886)) << name;
        EXPECT_EQ(blockingWait(decodeBoundedLocalImage(path, 3686400, 1920)).size(), QSize(1920, 1280)) << name;
    }
}

TEST_F(LocalImageDecode, RefusesFilesOfNoUsableSize)
{
    const QString empty = test::writeFile(m_dir.filePath(QStringLiteral("empty.png")), {});
    EXPECT_EQ(messageOf(empty), QStringLiteral("Недопустимый размер изображения"));

    const QString sparse = m_dir.filePath(QStringLiteral("sparse.jpg"));
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(1073741825));
    }
    EXPECT_EQ(messageOf(sparse), QStringLiteral("Недопустимый размер изображения"));
    EXPECT_EQ(messageOf(m_dir.filePath(QStringLiteral("missing.png"))),
              QStringLiteral("Недопустимый размер изображения"));
}

// The PNG signature and an IHDR chunk that names 0 x 0.
QByteArray zeroSizedPng()
{
    QByteArray png = QByteArray::fromHex("89504e470d0a1a0a");
    png += QByteArray::fromHex("0000000d49484452");
    png += QByteArray::fromHex("00000000000000000806000000");
    png += QByteArray::fromHex("3b8b7c12");
    return png;
}

TEST_F(LocalImageDecode, HeadersWithoutASizeAreNotImages)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {{"zero.png", zeroSizedPng()}, {"garbage.jpg", QByteArray("not an image at all")}};
    for (const auto& c : cases) {
        const QString path = test::writeFile(m_dir.filePath(QString::fromLatin1(c.name)), c.bytes);
        EXPECT_EQ(messageOf(path), QStringLiteral("Некорректное изображение")) << c.name;
        EXPECT_FALSE(encodedImageInfoForFile(path)) << c.name;
        EXPECT_FALSE(encodedImageInfoForBytes(c.bytes)) << c.name;
    }
}

TEST_F(LocalImageDecode, HeaderSizeOfBytesKeepsTheScale)
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = m_dir.filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(image.save(path));
    EXPECT_EQ(encodedImageInfoForBytes(test::fileContent(path), 2), (EncodedImageInfo{QSize(30, 20), 2}));
    EXPECT_EQ(encodedImageInfoForBytes(test::fileContent(path), 2)->logicalSize(), QSizeF(15, 10));
    EXPECT_EQ(decodeImageFileAt(path, QSize(15, 10)).size(), QSize(15, 10));
}

} // namespace
} // namespace vesk
