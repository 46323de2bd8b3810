#include "desktop/media_export_channel.h"

#include "engine/host_channel_names.h"
#include "engine/vesk_engine.h"
#include "tests/desktop/channel_call.h"
#include "tests/support/network_isolation.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesk {
namespace {

using test::ChannelAnswer;
using test::fileContent;
using test::fileMode;

const QString kChannel = QString(host_channels::kMediaExport);

mode_t currentUmask()
{
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

class MediaExportChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_downloads = m_dir.filePath(QStringLiteral("Downloads"));
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("sources"))));
        useDownloads(m_downloads);
    }

    void useDownloads(const QString& downloads)
    {
        m_channel.reset();
        m_channel = std::make_unique<MediaExportChannel>(
            m_engine.messenger(), MediaExportSources{
                                      .downloadsFolder = [downloads] { return downloads; },
                                      .openFile = [this](const QString& path) {
                                          m_opened.append(path);
                                          return m_openerAnswers;
                                      },
                                  });
    }

    QString source(const QString& name, const QByteArray& bytes = QByteArrayLiteral("picture bytes"))
    {
        return test::writeFile(m_dir.filePath(QStringLiteral("sources/") + name), bytes);
    }

    static QVariantMap saveArguments(const QString& path, const QString& name, const QString& mime = QStringLiteral("image/jpeg"))
    {
        return {{QStringLiteral("path"), path}, {QStringLiteral("name"), name}, {QStringLiteral("mime"), mime}};
    }

    ChannelAnswer call(const char* method, const QVariant& argument)
    {
        return test::callChannel(m_engine, kChannel, QString::fromLatin1(method), argument);
    }

    ChannelAnswer save(const QString& path, const QString& name, const QString& mime = QStringLiteral("image/jpeg"))
    {
        return call("save", saveArguments(path, name, mime));
    }

    // The name a save answered, after checking the rest of its answer.
    QString savedName(const ChannelAnswer& answer, const QString& mime = QStringLiteral("image/jpeg"))
    {
        EXPECT_EQ(answer.kind, ChannelAnswer::Kind::Success) << answer.message.toStdString();
        const QVariantMap map = answer.value.toMap();
        const QString name = map.value(QStringLiteral("name")).toString();
        EXPECT_EQ(map.value(QStringLiteral("uri")), QVariant(exportFolder() + u'/' + name));
        EXPECT_EQ(map.value(QStringLiteral("mime")), QVariant(mime));
        EXPECT_EQ(map.value(QStringLiteral("location")), QVariant(QStringLiteral("Downloads\\Vesk")));
        return name;
    }

    bool open(const QVariant& uri)
    {
        const ChannelAnswer answer = call("open", QVariantMap{{QStringLiteral("uri"), uri},
                                                              {QStringLiteral("mime"), QStringLiteral("video/mp4")}});
        EXPECT_EQ(answer.kind, ChannelAnswer::Kind::Success);
        EXPECT_EQ(answer.value.typeId(), QMetaType::Bool);
        return answer.value.toBool();
    }

    [[nodiscard]] QString exportFolder() const
    {
        return QFileInfo(m_downloads).canonicalFilePath() + QStringLiteral("/Vesk");
    }

    static void expectError(const ChannelAnswer& answer, const char* code, const char* message)
    {
        EXPECT_EQ(answer.kind, ChannelAnswer::Kind::Error);
        EXPECT_EQ(answer.code, QString::fromLatin1(code));
        EXPECT_EQ(answer.message, QString::fromLatin1(message));
        EXPECT_FALSE(answer.details.isValid() && !answer.details.isNull());
    }

    QTemporaryDir m_dir;
    QString m_downloads;
    VeskEngine m_engine;
    QStringList m_opened;
    bool m_openerAnswers = true;
    std::unique_ptr<MediaExportChannel> m_channel;
};

TEST_F(MediaExportChannelTest, SavesUnderSafeUniqueNamesInDownloadsVesk)
{
    const QString photo = source(QStringLiteral("photo.jpg"));
    const QString emoji = QStringLiteral("\U0001F600");
    struct Row {
        QString wished;
        QString saved;
    };
    const Row rows[] = {
        {QStringLiteral("photo.jpg"), QStringLiteral("photo.jpg")},
        {QStringLiteral("photo.jpg"), QStringLiteral("photo (2).jpg")},
        {QStringLiteral("photo.jpg"), QStringLiteral("photo (3).jpg")},
        {QStringLiteral("archive.tar.gz"), QStringLiteral("archive.tar.gz")},
        {QStringLiteral("archive.tar.gz"), QStringLiteral("archive.tar (2).gz")},
        {QStringLiteral("README"), QStringLiteral("README")},
        {QStringLiteral("README"), QStringLiteral("README (2)")},
        {QStringLiteral("..\\..\\evil.exe"), QStringLiteral("evil.exe")},
        {QStringLiteral("../../../etc/passwd"), QStringLiteral("passwd")},
        {QStringLiteral("a<b>.png"), QStringLiteral("a_b_.png")},
        {QStringLiteral("name. . ."), QStringLiteral("name")},
        {QStringLiteral("con.txt"), QStringLiteral("_con.txt")},
        {QStringLiteral("LPT1"), QStringLiteral("_LPT1")},
        {QStringLiteral("COM0"), QStringLiteral("COM0")},
        {QStringLiteral(". . ."), QStringLiteral("vesk-attachment")},
        {QString(), QStringLiteral("vesk-attachment (2)")},
        // 300 units with a 30-unit extension: 140 of stem, 20 of extension.
        {QString(270, u'a') + u'.' + QString(29, u'e'), QString(140, u'a') + u'.' + QString(19, u'e')},
        // An emoji across the stem's cut goes whole.
        {QString(139, u'b') + emoji + QString(129, u'b') + u'.' + QString(29, u'e'),
         QString(139, u'b') + u'.' + QString(19, u'e')},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.wished.toStdString());
        EXPECT_EQ(savedName(save(photo, row.wished)), row.saved);
        EXPECT_EQ(fileContent(exportFolder() + u'/' + row.saved), QByteArrayLiteral("picture bytes"));
    }
    EXPECT_EQ(QDir(exportFolder()).entryList(QDir::Files).size(), qsizetype(std::size(rows)));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("evil.exe"))));
    // The source is left as it was.
    EXPECT_EQ(fileContent(photo), QByteArrayLiteral("picture bytes"));
}

TEST_F(MediaExportChannelTest, ACopyNeverKeepsExecuteBits)
{
    const QString script = source(QStringLiteral("clip.mp4"), QByteArrayLiteral("#!/bin/sh\necho run\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(script).constData(), 0755), 0);
    const QString name = savedName(save(script, QStringLiteral("clip.mp4"), QStringLiteral("video/mp4")),
                                   QStringLiteral("video/mp4"));
    const mode_t mode = fileMode(exportFolder() + u'/' + name);
    EXPECT_EQ(mode & 0111, 0u);
    EXPECT_EQ(mode, 0666u & ~currentUmask());
}

TEST_F(MediaExportChannelTest, TwoSavesOfOneNameSentTogetherGetTwoNames)
{
    const QString photo = source(QStringLiteral("photo.jpg"), QByteArray(3 << 20, 'p'));
    test::PendingChannelCall first(m_engine, kChannel, QStringLiteral("save"), saveArguments(photo, QStringLiteral("photo.jpg")));
    test::PendingChannelCall second(m_engine, kChannel, QStringLiteral("save"), saveArguments(photo, QStringLiteral("photo.jpg")));
    EXPECT_EQ(savedName(first.wait()), QStringLiteral("photo.jpg"));
    EXPECT_EQ(savedName(second.wait()), QStringLiteral("photo (2).jpg"));
    EXPECT_EQ(fileContent(exportFolder() + QStringLiteral("/photo (2).jpg")).size(), 3 << 20);
}

TEST_F(MediaExportChannelTest, TheWindowAnswersWhileALargeCopyRuns)
{
    const QString large = source(QStringLiteral("large.mp4"), QByteArray(128 << 20, 'v'));
    test::PendingChannelCall saving(m_engine, kChannel, QStringLiteral("save"), saveArguments(large, QStringLiteral("large.mp4")));
    test::PendingChannelCall opening(m_engine, kChannel, QStringLiteral("open"), QVariantMap{{QStringLiteral("uri"), QString()}});
    opening.wait();
    EXPECT_EQ(opening.answer().value, QVariant(false));
    EXPECT_FALSE(saving.isAnswered());
    EXPECT_EQ(savedName(saving.wait(60000)), QStringLiteral("large.mp4"));
    EXPECT_EQ(QFileInfo(exportFolder() + QStringLiteral("/large.mp4")).size(), qint64(128) << 20);
}

TEST_F(MediaExportChannelTest, ReleasingTheChannelLeavesNoPartialCopy)
{
    const QString large = source(QStringLiteral("large.mp4"), QByteArray(128 << 20, 'v'));
    const QString photo = source(QStringLiteral("photo.jpg"));
    test::PendingChannelCall saving(m_engine, kChannel, QStringLiteral("save"), saveArguments(large, QStringLiteral("large.mp4")));
    test::PendingChannelCall queued(m_engine, kChannel, QStringLiteral("save"), saveArguments(photo, QStringLiteral("photo.jpg")));
    // Let the calls reach the channel, then close it.
    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(exportFolder() + QStringLiteral("/large.mp4")); }));
    m_channel.reset();
    // Each save was either done whole or answered as failed without a file.
    const std::pair<test::PendingChannelCall*, std::pair<QString, qint64>> saves[] = {
        {&saving, {QStringLiteral("large.mp4"), qint64(128) << 20}},
        {&queued, {QStringLiteral("photo.jpg"), qint64(13)}},
    };
    for (const auto& [call, file] : saves) {
        SCOPED_TRACE(file.first.toStdString());
        const ChannelAnswer& answer = call->wait();
        const QFileInfo copy(exportFolder() + u'/' + file.first);
        if (answer.kind == ChannelAnswer::Kind::Success) {
            EXPECT_EQ(copy.size(), file.second);
        } else {
            expectError(answer, "media_export_failed", "Cannot copy attachment");
            EXPECT_FALSE(copy.exists());
        }
    }
}

TEST_F(MediaExportChannelTest, ANonMapArgumentIsRefusedForEveryMethod)
{
    const QVariant arguments[] = {QVariant(), QVariantList{QStringLiteral("/a.jpg")}, QStringLiteral("/a.jpg"), 5, true};
    for (const char* method : {"save", "open", "share", "Save"}) {
        for (const QVariant& argument : arguments) {
            SCOPED_TRACE(std::string(method) + " " + (argument.isValid() ? argument.typeName() : "null"));
            expectError(call(method, argument), "invalid_argument", "Expected export arguments");
        }
    }
    EXPECT_EQ(call("share", QVariantMap()).kind, ChannelAnswer::Kind::NotImplemented);
}

TEST_F(MediaExportChannelTest, IncompleteSaveArguments)
{
    const QString photo = source(QStringLiteral("photo.jpg"));
    for (const char* key : {"path", "name", "mime"}) {
        SCOPED_TRACE(key);
        QVariantMap missing = saveArguments(photo, QStringLiteral("photo.jpg"));
        missing.remove(QString::fromLatin1(key));
        expectError(call("save", missing), "invalid_argument", "Export data is incomplete");
        QVariantMap wrongType = saveArguments(photo, QStringLiteral("photo.jpg"));
        wrongType[QString::fromLatin1(key)] = QByteArray("photo.jpg");
        expectError(call("save", wrongType), "invalid_argument", "Export data is incomplete");
    }
    // An empty mime is still a string.
    EXPECT_EQ(savedName(save(photo, QStringLiteral("photo.jpg"), QString()), QString()), QStringLiteral("photo.jpg"));
}

TEST_F(MediaExportChannelTest, SourcesThatAreNotRegularFiles)
{
    const QString fifo = m_dir.filePath(QStringLiteral("sources/pipe.mp4"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString dangling = m_dir.filePath(QStringLiteral("sources/dangling.jpg"));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("missing")), dangling));
    struct Row {
        const char* name;
        QString path;
    };
    const Row rows[] = {
        {"missing", m_dir.filePath(QStringLiteral("sources/missing.jpg"))},
        {"folder", m_dir.filePath(QStringLiteral("sources"))},
        {"FIFO without a writer", fifo},
        {"device", QStringLiteral("/dev/null")},
        {"dangling link", dangling},
        {"empty", QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectError(save(row.path, QStringLiteral("x.mp4")), "media_export_failed", "Source file is unavailable");
    }
    EXPECT_TRUE(QDir(exportFolder()).entryList(QDir::Files | QDir::System).isEmpty());

    // A link to a regular file is followed.
    const QString link = m_dir.filePath(QStringLiteral("sources/link.jpg"));
    ASSERT_TRUE(QFile::link(source(QStringLiteral("photo.jpg")), link));
    EXPECT_EQ(savedName(save(link, QStringLiteral("linked.jpg"))), QStringLiteral("linked.jpg"));
}

TEST_F(MediaExportChannelTest, AnUnsafeExportFolderIsRefused)
{
    const QString photo = source(QStringLiteral("photo.jpg"));
    const QString elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(m_downloads));

    ASSERT_TRUE(QFile::link(elsewhere, m_downloads + QStringLiteral("/Vesk")));
    expectError(save(photo, QStringLiteral("photo.jpg")), "media_export_failed", "Downloads directory is unavailable");
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_FALSE(open(elsewhere + QStringLiteral("/photo.jpg")));
    ASSERT_TRUE(QFile::remove(m_downloads + QStringLiteral("/Vesk")));

    QFile blocker(m_downloads + QStringLiteral("/Vesk"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    expectError(save(photo, QStringLiteral("photo.jpg")), "media_export_failed", "Downloads directory is unavailable");
    ASSERT_TRUE(QFile::remove(m_downloads + QStringLiteral("/Vesk")));

    useDownloads(QString());
    expectError(save(photo, QStringLiteral("photo.jpg")), "media_export_failed", "Downloads directory is unavailable");
    useDownloads(m_dir.filePath(QStringLiteral("sources/photo.jpg/Downloads")));
    expectError(save(photo, QStringLiteral("photo.jpg")), "media_export_failed", "Downloads directory is unavailable");

    useDownloads(m_downloads);
    ASSERT_TRUE(QDir().mkpath(m_downloads + QStringLiteral("/Vesk")));
    if (::chown(QFile::encodeName(m_downloads + QStringLiteral("/Vesk")).constData(), 65534, 65534) != 0) {
        GTEST_SKIP() << "cannot give a folder to another user here";
    }
    expectError(save(photo, QStringLiteral("photo.jpg")), "media_export_failed", "Downloads directory is unavailable");
}

TEST_F(MediaExportChannelTest, AMovedDownloadsFolderKeepsTheLocationAndAnswersTheRealPath)
{
    const QString real = m_dir.filePath(QStringLiteral("other-drive/Downloads"));
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, m_downloads));
    const ChannelAnswer answer = save(source(QStringLiteral("photo.jpg")), QStringLiteral("photo.jpg"));
    ASSERT_EQ(answer.kind, ChannelAnswer::Kind::Success);
    const QVariantMap map = answer.value.toMap();
    EXPECT_EQ(map.value(QStringLiteral("location")), QVariant(QStringLiteral("Downloads\\Vesk")));
    EXPECT_EQ(map.value(QStringLiteral("uri")),
              QVariant(QFileInfo(real).canonicalFilePath() + QStringLiteral("/Vesk/photo.jpg")));
    EXPECT_TRUE(QFileInfo::exists(real + QStringLiteral("/Vesk/photo.jpg")));
}

TEST_F(MediaExportChannelTest, AFullDiskLeavesNoFile)
{
    VESK_REQUIRE_ISOLATED_NETWORK();
    const QString small = m_dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir().mkpath(small));
    // A 256 KiB file system, mounted in this test process's own namespace.
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=256k") != 0) {
        GTEST_SKIP() << "cannot mount a small file system here";
    }
    useDownloads(small + QStringLiteral("/Downloads"));
    const ChannelAnswer answer = save(source(QStringLiteral("large.mp4"), QByteArray(1 << 20, 'x')), QStringLiteral("large.mp4"));
    expectError(answer, "media_export_failed", "Cannot copy attachment");
    EXPECT_TRUE(QDir(small + QStringLiteral("/Downloads/Vesk")).entryList(QDir::Files).isEmpty());
    // A file that fits still saves.
    m_downloads = small + QStringLiteral("/Downloads");
    EXPECT_EQ(savedName(save(source(QStringLiteral("small.jpg")), QStringLiteral("small.jpg"))), QStringLiteral("small.jpg"));
    m_channel.reset();
    ::umount2(QFile::encodeName(small).constData(), MNT_DETACH);
}

TEST_F(MediaExportChannelTest, TheDefaultDownloadsFolderIsTheUsersOwn)
{
    // Private XDG folders: the user's folder list names a Downloads folder
    // inside this test's temporary folder.
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    ASSERT_TRUE(QDir().mkpath(configHome));
    QFile userDirs(configHome + QStringLiteral("/user-dirs.dirs"));
    ASSERT_TRUE(userDirs.open(QIODevice::WriteOnly));
    userDirs.write("XDG_DOWNLOAD_DIR=\"" + QFile::encodeName(m_downloads) + "\"\n");
    userDirs.close();
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation), m_downloads);

    m_channel.reset();
    MediaExportSources sources = desktopMediaExportSources();
    sources.openFile = [this](const QString& path) {
        m_opened.append(path);
        return true;
    };
    m_channel = std::make_unique<MediaExportChannel>(m_engine.messenger(), std::move(sources));
    EXPECT_EQ(savedName(save(source(QStringLiteral("photo.jpg")), QStringLiteral("photo.jpg"))), QStringLiteral("photo.jpg"));
    EXPECT_TRUE(QFileInfo::exists(m_downloads + QStringLiteral("/Vesk/photo.jpg")));
    EXPECT_TRUE(open(exportFolder() + QStringLiteral("/photo.jpg")));
    QFile::remove(userDirs.fileName());
}

class MediaExportOpenTest : public MediaExportChannelTest {
protected:
    void SetUp() override
    {
        MediaExportChannelTest::SetUp();
        ASSERT_TRUE(exportDirectory(m_downloads).has_value());
    }

    QString inExportFolder(const QString& name) const
    {
        return test::writeFile(exportFolder() + u'/' + name, QByteArrayLiteral("media"));
    }
};

TEST_F(MediaExportOpenTest, OpensSavedMediaAndDocuments)
{
    const QString saved = savedName(save(source(QStringLiteral("clip.mp4")), QStringLiteral("clip.mp4"), QStringLiteral("video/mp4")),
                                    QStringLiteral("video/mp4"));
    const QString paths[] = {
        exportFolder() + u'/' + saved,
        inExportFolder(QStringLiteral("Photo.JPG")),
        inExportFolder(QStringLiteral("sub/folder/report.pdf")),
    };
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        m_opened.clear();
        EXPECT_TRUE(open(path));
        EXPECT_EQ(m_opened, QStringList{path});
    }
    // Dot segments are resolved before the opener sees the path.
    m_opened.clear();
    EXPECT_TRUE(open(exportFolder() + QStringLiteral("/sub/../Photo.JPG")));
    EXPECT_EQ(m_opened, QStringList{exportFolder() + QStringLiteral("/Photo.JPG")});
    // The system's refusal is the answer.
    m_openerAnswers = false;
    EXPECT_FALSE(open(paths[0]));
}

TEST_F(MediaExportOpenTest, RefusesWithoutReachingTheOpener)
{
    const QString outside = m_dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    QFile outsideClip(outside + QStringLiteral("/clip.mp4"));
    ASSERT_TRUE(outsideClip.open(QIODevice::WriteOnly));
    outsideClip.close();
    const QString linkOut = exportFolder() + QStringLiteral("/link.mp4");
    ASSERT_TRUE(QFile::link(outsideClip.fileName(), linkOut));
    const QString folderLink = exportFolder() + QStringLiteral("/linked");
    ASSERT_TRUE(QFile::link(outside, folderLink));
    ASSERT_TRUE(QDir().mkpath(exportFolder() + QStringLiteral("/folder.mp4")));
    const QString sibling = exportFolder() + QStringLiteral("2");
    ASSERT_TRUE(QDir().mkpath(sibling));
    QFile siblingClip(sibling + QStringLiteral("/clip.mp4"));
    ASSERT_TRUE(siblingClip.open(QIODevice::WriteOnly));
    siblingClip.close();

    struct Row {
        const char* name;
        QVariant uri;
    };
    const Row rows[] = {
        {"program", inExportFolder(QStringLiteral("clip.exe"))},
        {"shortcut", inExportFolder(QStringLiteral("clip.mp4.lnk"))},
        {"inner program", inExportFolder(QStringLiteral("invoice.exe.pdf"))},
        {"empty inner extension", inExportFolder(QStringLiteral("a..pdf"))},
        {"msh prefix", inExportFolder(QStringLiteral("x.msh1xml.txt"))},
        {"no extension", inExportFolder(QStringLiteral("noextension"))},
        {"outside", outsideClip.fileName()},
        {"sibling folder with the same prefix", siblingClip.fileName()},
        {"link inside pointing out", linkOut},
        {"through a folder link leading out", folderLink + QStringLiteral("/clip.mp4")},
        {"escaping with dot segments", exportFolder() + QStringLiteral("/../../outside/clip.mp4")},
        {"a folder", exportFolder() + QStringLiteral("/folder.mp4")},
        {"missing", exportFolder() + QStringLiteral("/missing.mp4")},
        {"the folder itself", exportFolder()},
        {"relative", QStringLiteral("Vesk/clip.mp4")},
        {"empty", QString()},
        {"not a string", QByteArray("/x/clip.mp4")},
        {"a URL", QStringLiteral("file://") + exportFolder() + QStringLiteral("/clip.mp4")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(open(row.uri));
    }
    const ChannelAnswer noUri = call("open", QVariantMap());
    EXPECT_EQ(noUri.value, QVariant(false));
    EXPECT_TRUE(m_opened.isEmpty()) << m_opened.join(u' ').toStdString();
}

} // namespace
} // namespace vesk
