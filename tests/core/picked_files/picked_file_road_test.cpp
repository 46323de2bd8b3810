#include "core/picked_files/picked_file_road.h"

#include "core/util/async/blocking_wait.h"
#include "core/util/clock.h"
#include "core/util/errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

constexpr qint64 kStart = 1'760'000'000'123'456;

QString writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PickedFileRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temporary.isValid() && user.isValid());
        settings.temporaryFolder = temporary.path();
        settings.clock = &clock;
    }

    [[nodiscard]] QString userFile(const QString& name, const QByteArray& bytes = "picked bytes")
    {
        return writeBytes(user.filePath(name), bytes);
    }
    [[nodiscard]] QString ownName(qint64 micros, const char* extension) const
    {
        return QDir(temporary.path()).canonicalPath() + u'/' + temporaryPickedFileName(micros, QLatin1String(extension));
    }
    [[nodiscard]] QString materialize(const QString& path, const char* fallback, bool copyExisting)
    {
        return blockingWait(materializePickedFile(PickedFile{path, std::nullopt}, QLatin1String(fallback), copyExisting, settings));
    }

    FakeClock clock{Instant::fromMicros(kStart)};
    QTemporaryDir temporary;
    QTemporaryDir user;
    PickedFileSettings settings;
};

struct ExtensionCase {
    const char* name;
    const char* fallback;
    const char* extension;
};

TEST(PickedExtension, LastUsableExtensionElseTheFallbackWithItsDot)
{
    const ExtensionCase cases[] = {
        {"photo.JPG", ".jpg", ".jpg"},
        {"archive.tar.gz", ".bin", ".gz"},
        {"ends.", "jpg", ".jpg"},
        {"none", "mp4", ".mp4"},
        {"long.abcdefghi", ".bin", ".bin"},
        {"eight.abcdefgh", ".bin", ".abcdefgh"},
        {"one.a", ".bin", ".bin"},
        {"sign.mp-4", ".bin", ".bin"},
        {"cyrillic.фото", ".jpg", ".jpg"},
    };
    for (const ExtensionCase& c : cases) {
        EXPECT_EQ(pickedExtension(QString::fromUtf8(c.name), QLatin1String(c.fallback)), QLatin1String(c.extension)) << c.name;
    }
}

TEST(PickedExtension, UsableExtensionOfTheLastNonBlankSegment)
{
    const std::pair<const char*, bool> cases[] = {
        {"/home/u/clip.MP4", true}, {"C:\\Users\\u\\clip.mov", true}, {"/home/u/clip", false},
        {"/home/u.dir/clip", false}, {"/home/u/clip.mp4/", true},   {"/home/u/.x", false},
        {"", false},
    };
    for (const auto& [path, usable] : cases) {
        EXPECT_EQ(pathHasUsableExtension(QLatin1String(path)), usable) << path;
    }
}

TEST_F(PickedFileRoad, OwnFileWithAnExtensionIsUsedInPlaceUnlessACopyIsAsked)
{
    const QString path = userFile(QStringLiteral("clip.MP4"));
    EXPECT_EQ(materialize(path, ".mp4", false), path);

    const QString copy = materialize(path, ".jpg", true);
    EXPECT_EQ(copy, ownName(kStart, ".mp4"));
    EXPECT_EQ(readBytes(copy), QByteArray("picked bytes"));
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(copy).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(PickedFileRoad, FileWithoutExtensionIsAlwaysCopiedWithTheFallback)
{
    const QString path = userFile(QStringLiteral("scan"));
    EXPECT_EQ(materialize(path, "jpg", false), ownName(kStart, ".jpg"));
}

TEST_F(PickedFileRoad, FileUriBecomesItsPath)
{
    const QString path = userFile(QStringLiteral("doc.pdf"));
    EXPECT_EQ(materialize(QUrl::fromLocalFile(path).toString(), ".jpg", false), path);
}

TEST_F(PickedFileRoad, MissingFileFailsAndLeavesNothing)
{
    EXPECT_THROW((void)materialize(user.filePath(QStringLiteral("gone.txt")), ".txt", true), StateError);
    EXPECT_TRUE(QDir(temporary.path()).isEmpty());
}

TEST_F(PickedFileRoad, LinkPlantedAtTheNextNameIsNotFollowed)
{
    const QString target = user.filePath(QStringLiteral("victim"));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(ownName(kStart, ".txt")).constData()), 0);
    const QString copy = materialize(userFile(QStringLiteral("note.txt"), "secret"), ".txt", true);

    EXPECT_EQ(copy, ownName(kStart + 1, ".txt"));
    EXPECT_EQ(readBytes(copy), QByteArray("secret"));
    EXPECT_FALSE(QFileInfo::exists(target)) << "the copy went through the link";
    EXPECT_TRUE(QFileInfo(ownName(kStart, ".txt")).isSymLink());
}

TEST_F(PickedFileRoad, BatchCopiesInOrderAndRemovesThemWhenOneFails)
{
    const QString first = userFile(QStringLiteral("a.png"));
    const QString second = userFile(QStringLiteral("b.webp"));
    const QStringList paths = blockingWait(materializePickedFiles(
        {PickedFile{first, std::nullopt}, PickedFile{second, std::nullopt}}, QStringLiteral(".jpg"), settings));
    ASSERT_EQ(paths.size(), 2);
    EXPECT_TRUE(paths[0].endsWith(QStringLiteral(".png")));
    EXPECT_TRUE(paths[1].endsWith(QStringLiteral(".webp")));
    removeMaterializedPickedFiles(paths, settings);
    EXPECT_TRUE(QDir(temporary.path()).isEmpty());

    EXPECT_THROW((void)blockingWait(materializePickedFiles(
                     {PickedFile{first, std::nullopt}, PickedFile{user.filePath(QStringLiteral("none")), std::nullopt}},
                     QStringLiteral(".jpg"), settings)),
                 StateError);
    EXPECT_TRUE(QDir(temporary.path()).isEmpty());
}

TEST_F(PickedFileRoad, RemovalTakesOnlyOwnCopiesDirectlyInTheFolder)
{
    const QString own = materialize(userFile(QStringLiteral("x")), ".jpg", false);
    ASSERT_TRUE(QDir(temporary.path()).mkdir(QStringLiteral("sub")));
    const QString nested = writeBytes(temporary.filePath(QStringLiteral("sub/tolvane-1.jpg")), "n");
    const QString elsewhere = userFile(QStringLiteral("tolvane-2.jpg"));
    const QString foreign = writeBytes(temporary.filePath(QStringLiteral("other-3.jpg")), "f");

    removeMaterializedPickedFiles({QStringLiteral("  "), QString(), nested, elsewhere, foreign, u' ' + own + u' '}, settings);

    EXPECT_FALSE(QFileInfo::exists(own));
    EXPECT_TRUE(QFileInfo::exists(nested));
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    EXPECT_TRUE(QFileInfo::exists(foreign));
    EXPECT_TRUE(isTolvaneTemporaryPath(temporary.filePath(QStringLiteral("sub/../tolvane-9.txt")), settings));
    EXPECT_FALSE(isTolvaneTemporaryPath(nested, settings));
}

struct VideoCase {
    const char* name;
    qint64 size;
    std::optional<const char*> error;
};

TEST_F(PickedFileRoad, ShortVideoChecksSizeAndKind)
{
    const VideoCase cases[] = {
        {"a.MOV", 10, std::nullopt},
        {"b.webm", 10, std::nullopt},
        {"c.m4v", 1073741824, std::nullopt},
        {"d.mp4", 1073741825, "Видео слишком большое. Максимум 1 ГБ."},
        {"e.mkv", 10, "Нужен MP4, MOV или WebM."},
        {"f.mp4", 0, "Выбранное видео пустое."},
    };
    for (const VideoCase& c : cases) {
        const QString path = user.filePath(QLatin1String(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(c.size)); // sparse: nothing is written
        file.close();
        const std::optional<QString> error = validateShortVideoFile(path);
        if (c.error) {
            EXPECT_EQ(error, QString::fromUtf8(*c.error)) << c.name;
        } else {
            EXPECT_EQ(error, std::nullopt) << c.name;
        }
        QFile::remove(path);
    }
    EXPECT_EQ(validateShortVideoFile(user.filePath(QStringLiteral("missing.mp4"))),
              QStringLiteral("Не удалось открыть выбранный файл."));
    EXPECT_EQ(validateShortVideoFile(user.path()), QStringLiteral("Не удалось открыть выбранный файл."));
}

} // namespace
} // namespace vesk
