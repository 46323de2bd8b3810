#include "core/picked_files/tolvane_platform_file_picker.h"

#include "core/util/async/blocking_wait.h"
#include "engine/platform_channel_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace vesk {
namespace {

// Answers what the test set and records what it was asked.
class ScriptedFileDialog final : public FileOpenDialog {
public:
    QCoro::Task<std::optional<QString>> open(QString label, QStringList extensions) override
    {
        asked.append({label, extensions});
        co_return answer;
    }

    std::optional<QString> answer;
    QList<std::pair<QString, QStringList>> asked;
};

QString sparseFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(size));
    return path;
}

TEST(PlatformFilePicker, FilterByMimeType)
{
    const struct {
        const char* mime;
        const char16_t* label;
        const char* extensions; // separated by blanks
    } cases[] = {
        {"image/png", u"Изображения", "jpg jpeg png webp gif heic"},
        {"video/*", u"Видео", "mp4 mov m4v webm mkv"},
        {"audio/ogg", u"Аудио", "mp3 wav m4a aac ogg flac"},
        {"application/pdf", u"PDF", "pdf"},
        {"text/csv", u"CSV", "csv"},
        {"Image/png", u"Файлы", ""},
        {"application/pdf+x", u"Файлы", ""},
        {"*/*", u"Файлы", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TolvanePlatformFilePicker::labelForMime(QLatin1String(c.mime)), QString::fromUtf16(c.label)) << c.mime;
        EXPECT_EQ(TolvanePlatformFilePicker::extensionsForMime(QLatin1String(c.mime)),
                  QString::fromLatin1(c.extensions).split(u' ', Qt::SkipEmptyParts))
            << c.mime;
    }
}

TEST(PlatformFilePicker, CapBetweenOneByteAndOneGiB)
{
    const std::pair<qint64, qint64> cases[] = {
        {0, 1073741824}, {-5, 1073741824}, {1, 1}, {10485760, 10485760}, {1073741824, 1073741824}, {1LL << 40, 1073741824},
    };
    for (const auto& [given, cap] : cases) {
        EXPECT_EQ(TolvanePlatformFilePicker::capFor(given), cap) << given;
    }
}

TEST(PlatformFilePicker, PickAnswersTheFileOrNothingAndRefusesOneOverTheCap)
{
    QTemporaryDir dir;
    ScriptedFileDialog dialog;
    TolvanePlatformFilePicker picker(dialog);

    dialog.answer = std::nullopt;
    EXPECT_EQ(blockingWait(picker.pick(0)), std::nullopt);
    dialog.answer = QStringLiteral("   ");
    EXPECT_EQ(blockingWait(picker.pick(0)), std::nullopt);

    dialog.answer = u' ' + sparseFile(dir, QStringLiteral("Отчёт.pdf"), 10485760) + u' ';
    const std::optional<PlatformPickedFile> picked = blockingWait(picker.pick(10485760, QStringLiteral("application/pdf")));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->name, QStringLiteral("Отчёт.pdf"));
    EXPECT_EQ(picked->size, 10485760);
    EXPECT_EQ(picked->path, dir.filePath(QStringLiteral("Отчёт.pdf")));
    EXPECT_EQ(dialog.asked.last(), std::make_pair(QStringLiteral("PDF"), QStringList{QStringLiteral("pdf")}));

    dialog.answer = sparseFile(dir, QStringLiteral("big.bin"), 10485761);
    try {
        (void)blockingWait(picker.pick(10485760));
        FAIL() << "a file over the cap was accepted";
    } catch (const PlatformChannelError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("file_too_large"));
        EXPECT_EQ(error.message(), QStringLiteral("Selected file exceeds the allowed size."));
        const QVariantMap details = error.details().toMap();
        EXPECT_EQ(details.value(QStringLiteral("maxBytes")).toLongLong(), 10485760);
        EXPECT_EQ(details.value(QStringLiteral("size")).toLongLong(), 10485761);
    }
    EXPECT_EQ(dialog.asked.last(), std::make_pair(QStringLiteral("Файлы"), QStringList()));
}

} // namespace
} // namespace vesk
