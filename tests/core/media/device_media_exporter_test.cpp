#include "core/media/device_media_exporter.h"

#include "core/util/async/blocking_wait.h"
#include "core/util/clock.h"
#include "engine/host_channel_names.h"
#include "engine/method_channel.h"
#include "engine/platform_channel_error.h"
#include "engine/vesk_engine.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vesk {
namespace {

constexpr qint64 kNowMillis = 1'700'000'000'123;

TEST(InspectAutoOpenName, NamesAndUris)
{
    struct Row {
        QString text;
        const char* extension;
        bool ok;
    };
    const Row rows[] = {
        {QStringLiteral("photo.PNG"), ".png", true},
        {QStringLiteral("report.pdf.exe"), ".exe", true},
        {QStringLiteral("archive.tar.gz"), ".gz", true},
        {QStringLiteral("noextension"), "", true},
        {QStringLiteral("/home/u/Downloads/Vesk/clip.mp4"), ".mp4", true},
        {QStringLiteral("C:\\Users\\u\\Downloads\\Vesk\\clip.mp4"), ".mp4", true},
        {QStringLiteral("file:///home/u/a%20b.jpg"), ".jpg", true},
        {QStringLiteral("content://media/external/images/42"), "", true},
        {QStringLiteral("report.exe.pdf"), "", false},
        {QStringLiteral("a..pdf"), "", false},
        {QStringLiteral("x.msh1xml.txt"), "", false},
        {QStringLiteral("x.ps2x.txt"), "", false},
        {QStringLiteral("photo.png."), "", false},
        {QStringLiteral("photo.png "), "", false},
        {QStringLiteral("a:b.png"), "", false},
        {QStringLiteral("a") + QChar(0x07) + QStringLiteral("b.png"), "", false},
        {QStringLiteral("https://cdn.example/x/a%2Fb.png"), "", false},
        {QStringLiteral("https://cdn.example/x/a%2Eexe%2Epdf"), "", false},
        {QStringLiteral("/home/u/folder/"), "", false},
        {QString(), "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const AutoOpenNameCheck check = inspectAutoOpenName(row.text);
        EXPECT_EQ(check.ok, row.ok);
        EXPECT_EQ(check.extension, QString::fromLatin1(row.extension));
    }
}

TEST(DeviceMediaExporterCanOpen, OnlyKnownTypesWhoseNameAndUriAgree)
{
    const auto file = [](const char* uri, const char* name, const char* mime) {
        return ExportedMediaFile{.uri = QString::fromUtf8(uri), .name = QString::fromUtf8(name),
                                 .mime = QString::fromUtf8(mime), .location = QString()};
    };
    struct Row {
        const char* why;
        ExportedMediaFile file;
        bool openable;
    };
    const Row rows[] = {
        {"video", file("/d/Vesk/clip.mp4", "clip.mp4", "video/mp4"), true},
        {"no mime", file("/d/Vesk/photo.jpg", "photo.jpg", ""), true},
        {"mime parameters", file("/d/Vesk/notes.txt", "notes.txt", " Text/Plain; charset=utf-8"), true},
        {"content uri without extension", file("content://media/external/7", "photo.jpg", "image/jpeg"), true},
        {"final extension not allowed", file("/d/Vesk/report.pdf.exe", "report.pdf.exe", "application/pdf"), false},
        {"blocked inner extension", file("/d/Vesk/report.exe.pdf", "report.exe.pdf", "application/pdf"), false},
        {"empty inner extension", file("/d/Vesk/a..pdf", "a..pdf", "application/pdf"), false},
        {"trailing dot", file("/d/Vesk/a.pdf.", "a.pdf.", "application/pdf"), false},
        {"trailing blank", file("/d/Vesk/a.pdf ", "a.pdf ", "application/pdf"), false},
        {"colon", file("/d/Vesk/a:b.pdf", "a:b.pdf", "application/pdf"), false},
        {"control character", file("/d/Vesk/a\tb.pdf", "a\tb.pdf", "application/pdf"), false},
        {"uri extension unlike the name's", file("/d/Vesk/photo.jpg", "photo.png", "image/png"), false},
        {"file uri without extension", file("/d/Vesk/photo", "photo.jpg", "image/jpeg"), false},
        {"old office extension", file("/d/Vesk/old.doc", "old.doc", "application/msword"), false},
        {"unknown mime", file("/d/Vesk/page.html", "page.pdf", "text/html"), false},
        {"script mime", file("/d/Vesk/clip.mp4", "clip.mp4", "application/x-sh"), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(DeviceMediaExporter::canOpen(row.file), row.openable);
    }
}

TEST(DeviceMediaExporterNames, SafeNamesAndTypes)
{
    FakeClock clock(Instant::fromMillis(kNowMillis));
    const DeviceMediaExporter exporter({.clock = &clock});
    const QString fallback = QStringLiteral("vesk-attachment-") + QString::number(kNowMillis);
    struct NameRow {
        QString wished;
        QString safe;
    };
    const NameRow names[] = {
        {QStringLiteral("C:\\temp\\a?b*.png"), QStringLiteral("a_b_.png")},
        {QStringLiteral("???"), QStringLiteral("___")},
        {QStringLiteral("a<b>|\"c\".txt"), QStringLiteral("a_b___c_.txt")},
        {QStringLiteral("dir/sub/x.png"), QStringLiteral("x.png")},
        {QStringLiteral("  spaced.png  "), QStringLiteral("spaced.png")},
        {QStringLiteral("tab\there.png"), QStringLiteral("tab_here.png")},
        {QStringLiteral("   "), fallback},
        {QStringLiteral("folder\\"), fallback},
    };
    for (const NameRow& row : names) {
        SCOPED_TRACE(row.wished.toStdString());
        EXPECT_EQ(exporter.safeFileName(row.wished), row.safe);
    }

    const std::pair<const char*, const char*> mimes[] = {
        {"a.png", "image/png"},        {"A.PNG", "image/png"},      {"x.webp", "image/webp"},
        {"x.gif", "image/gif"},        {"x.heic", "image/heic"},    {"x.heif", "image/heic"},
        {"x.mp4", "video/mp4"},        {"x.mov", "video/quicktime"}, {"x.webm", "video/webm"},
        {"x.mp3", "audio/mpeg"},       {"x.m4a", "audio/mp4"},      {"x.pdf", "application/pdf"},
        {"x.jpg", "application/octet-stream"}, {"x.jpeg", "application/octet-stream"},
        {"noextension", "application/octet-stream"},
    };
    for (const auto& [name, mime] : mimes) {
        EXPECT_EQ(DeviceMediaExporter::mimeForName(QString::fromLatin1(name)), QString::fromLatin1(mime)) << name;
    }
    const std::pair<const char*, const char*> extensions[] = {
        {"image/png", ".png"},  {" IMAGE/WEBP ", ".webp"}, {"image/gif", ".gif"},       {"video/mp4", ".mp4"},
        {"video/quicktime", ".mov"}, {"video/webm", ".webm"}, {"audio/mpeg", ".mp3"}, {"application/pdf", ".pdf"},
        {"image/jpeg", ".bin"}, {"", ".bin"},
    };
    for (const auto& [mime, extension] : extensions) {
        EXPECT_EQ(DeviceMediaExporter::extensionForMime(QString::fromLatin1(mime)), QString::fromLatin1(extension)) << mime;
    }
}

// No host handler on the messenger: the exporter copies by itself.
class DeviceMediaExporterFallbackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_downloads = m_dir.filePath(QStringLiteral("Downloads"));
    }

    DeviceMediaExporter exporter(DeviceMediaExporter::RemoteMediaFiles remote = {})
    {
        return DeviceMediaExporter({
            .messenger = &m_engine.messenger(),
            .clock = &m_clock,
            .remoteMediaFiles = std::move(remote),
            .downloadsFolder = [this] { return m_downloads; },
            .openFile = [this](const QString& path) {
                m_opened.append(path);
                return true;
            },
        });
    }

    QString source(const QString& name, const QByteArray& bytes = QByteArrayLiteral("clip bytes")) const
    {
        return test::writeFile(m_dir.filePath(name), bytes);
    }

    [[nodiscard]] QString exportFolder() const { return QFileInfo(m_downloads).canonicalFilePath() + QStringLiteral("/Vesk"); }

    QTemporaryDir m_dir;
    QString m_downloads;
    VeskEngine m_engine;
    FakeClock m_clock{Instant::fromMillis(kNowMillis)};
    QStringList m_opened;
};

TEST_F(DeviceMediaExporterFallbackTest, WritesNumberedCopiesWithoutOverwriting)
{
    const QString clip = source(QStringLiteral("in/clip.mp4"));
    ASSERT_EQ(::chmod(QFile::encodeName(clip).constData(), 0755), 0);
    const DeviceMediaExporter media = exporter();
    const char* const expected[] = {"clip.mp4", "clip (2).mp4", "clip (3).mp4"};
    for (const char* name : expected) {
        SCOPED_TRACE(name);
        const std::optional<ExportedMediaFile> saved
            = blockingWait(media.save(clip, QStringLiteral("video/mp4"), QStringLiteral("clip.mp4")));
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->name, QString::fromLatin1(name));
        EXPECT_EQ(saved->uri, exportFolder() + u'/' + QString::fromLatin1(name));
        EXPECT_EQ(saved->mime, QStringLiteral("video/mp4"));
        EXPECT_EQ(saved->location, QStringLiteral("Загрузки\\Vesk"));
        EXPECT_EQ(test::fileContent(saved->uri), QByteArrayLiteral("clip bytes"));
        EXPECT_EQ(QFileInfo(saved->uri).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther), 0);
    }
    // A dangling link in the way is a taken name, never written through.
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("elsewhere.mp4")), exportFolder() + QStringLiteral("/clip (4).mp4")));
    const auto fifth = blockingWait(media.save(clip, QStringLiteral("video/mp4"), QStringLiteral("clip.mp4")));
    ASSERT_TRUE(fifth.has_value());
    EXPECT_EQ(fifth->name, QStringLiteral("clip (5).mp4"));
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("elsewhere.mp4"))));

    const auto unsafe = blockingWait(media.save(clip, QStringLiteral("video/mp4"), QStringLiteral("C:\\temp\\a?b*.png")));
    ASSERT_TRUE(unsafe.has_value());
    EXPECT_EQ(unsafe->name, QStringLiteral("a_b_.png"));
}

TEST_F(DeviceMediaExporterFallbackTest, NothingToSaveIsNone)
{
    const DeviceMediaExporter media = exporter();
    EXPECT_EQ(blockingWait(media.save(m_dir.filePath(QStringLiteral("missing.mp4")), QString(), QStringLiteral("x.mp4"))),
              std::nullopt);
    EXPECT_EQ(blockingWait(media.save(m_dir.path(), QString(), QStringLiteral("x.mp4"))), std::nullopt);
    m_downloads.clear();
    EXPECT_EQ(blockingWait(media.save(source(QStringLiteral("a.mp4")), QString(), QStringLiteral("a.mp4"))), std::nullopt);
    // A link in place of the export folder.
    m_downloads = m_dir.filePath(QStringLiteral("Downloads"));
    ASSERT_TRUE(QDir().mkpath(m_downloads));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("in")), m_downloads + QStringLiteral("/Vesk")));
    EXPECT_EQ(blockingWait(media.save(source(QStringLiteral("a.mp4")), QString(), QStringLiteral("a.mp4"))), std::nullopt);
}

TEST_F(DeviceMediaExporterFallbackTest, SaveSourceFindsTheFileAndItsName)
{
    const QString photo = source(QStringLiteral("in/photo.jpg"));
    const QString remoteCopy = source(QStringLiteral("cache/0af3"));
    QStringList asked;
    const DeviceMediaExporter media = exporter([&asked, remoteCopy](QString url) -> QCoro::Task<std::optional<QString>> {
        asked.append(url);
        co_return url.contains(u"trusted") ? std::optional<QString>(remoteCopy) : std::nullopt;
    });
    struct Row {
        const char* why;
        QString source;
        QString name;
        QString mime;
        const char* savedName; // nullptr: none
        const char* savedMime;
    };
    const QString stamp = QString::number(kNowMillis);
    const Row rows[] = {
        {"local path, empty mime from the name", photo, QString(), QString(), "photo.jpg", "application/octet-stream"},
        {"file uri", QUrl::fromLocalFile(photo).toString(), QString(), QStringLiteral("image/jpeg"), "photo (2).jpg", "image/jpeg"},
        {"given name wins", QStringLiteral("  ") + photo + QStringLiteral("  "), QStringLiteral(" mine.png "), QString(),
         "mine.png", "image/png"},
        {"remote through the cache", QStringLiteral("https://media.trusted.test/p/%D1%84%D0%BE%D1%82%D0%BE.mp4/"),
         QString(), QString(), "\u0444\u043E\u0442\u043E.mp4", "video/mp4"},
        {"remote name without a dot", QStringLiteral("https://media.trusted.test/p/abc"), QString(),
         QStringLiteral("video/mp4"), nullptr, "video/mp4"},
        {"remote the cache does not serve", QStringLiteral("https://elsewhere.test/p/x.mp4"), QString(), QString(), nullptr, nullptr},
        {"missing local file", m_dir.filePath(QStringLiteral("in/missing.jpg")), QString(), QString(), nullptr, nullptr},
        {"blank", QStringLiteral("   "), QString(), QString(), nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        const std::optional<ExportedMediaFile> saved = blockingWait(media.saveSource(row.source, row.name, row.mime));
        if (!row.savedMime) {
            EXPECT_EQ(saved, std::nullopt);
            continue;
        }
        ASSERT_TRUE(saved.has_value());
        const QString expectedName = row.savedName ? QString::fromUtf8(row.savedName)
                                                   : QStringLiteral("vesk-attachment-") + stamp + QStringLiteral(".mp4");
        EXPECT_EQ(saved->name, expectedName);
        EXPECT_EQ(saved->mime, QString::fromLatin1(row.savedMime));
    }
    // The cache is asked for whatever is no local file, and decides itself.
    EXPECT_EQ(asked.size(), 4);
}

TEST_F(DeviceMediaExporterFallbackTest, ARemoteFailureReachesTheCaller)
{
    const DeviceMediaExporter media = exporter([](QString) -> QCoro::Task<std::optional<QString>> {
        throw PlatformChannelError(QStringLiteral("download_failed"), QStringLiteral("HTTP 503"));
        co_return std::nullopt;
    });
    EXPECT_THROW(blockingWait(media.saveSource(QStringLiteral("https://media.test/x.mp4"), QString(), QString())),
                 PlatformChannelError);
}

TEST_F(DeviceMediaExporterFallbackTest, OpensOnlyRegularFilesInsideTheExportFolder)
{
    const DeviceMediaExporter media = exporter();
    const auto saved = blockingWait(media.save(source(QStringLiteral("in/clip.mp4")), QStringLiteral("video/mp4"),
                                               QStringLiteral("clip.mp4")));
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(blockingWait(media.open(*saved)));
    EXPECT_EQ(m_opened, QStringList{saved->uri});

    ExportedMediaFile asUri = *saved;
    asUri.uri = QUrl::fromLocalFile(saved->uri).toString();
    EXPECT_TRUE(blockingWait(media.open(asUri)));

    const QString outside = source(QStringLiteral("in/other.mp4"));
    const QString link = exportFolder() + QStringLiteral("/link.mp4");
    ASSERT_TRUE(QFile::link(outside, link));
    ASSERT_TRUE(QDir().mkpath(exportFolder() + QStringLiteral("/folder.mp4")));
    const QString refused[] = {outside, link, exportFolder() + QStringLiteral("/folder.mp4"),
                               exportFolder() + QStringLiteral("/missing.mp4"),
                               exportFolder() + QStringLiteral("/../in/other.mp4")};
    m_opened.clear();
    for (const QString& uri : refused) {
        SCOPED_TRACE(uri.toStdString());
        EXPECT_FALSE(blockingWait(media.open(ExportedMediaFile{.uri = uri, .name = QStringLiteral("clip.mp4"),
                                                               .mime = QStringLiteral("video/mp4"), .location = {}})));
    }
    // canOpen refuses before anything else.
    EXPECT_FALSE(blockingWait(media.open(ExportedMediaFile{.uri = saved->uri, .name = QStringLiteral("clip.exe"),
                                                           .mime = QStringLiteral("video/mp4"), .location = {}})));
    EXPECT_TRUE(m_opened.isEmpty()) << m_opened.join(u' ').toStdString();
}

TEST_F(DeviceMediaExporterFallbackTest, HostErrorsReachTheCaller)
{
    // The host side of the channel, answering as a refusing host would.
    MethodChannel host(QString(host_channels::kMediaExport), &m_engine.messenger());
    host.setMethodCallHandler([](const MethodCall& call, const MethodResult& result) {
        if (call.method == u"save") {
            result.error(QStringLiteral("media_export_failed"), QStringLiteral("Cannot copy attachment"));
        } else {
            result.success(QVariant());
        }
    });
    const DeviceMediaExporter media = exporter();
    try {
        (void)blockingWait(media.save(source(QStringLiteral("in/clip.mp4")), QString(), QStringLiteral("clip.mp4")));
        ADD_FAILURE() << "no error";
    } catch (const PlatformChannelError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("media_export_failed"));
        EXPECT_EQ(error.message(), QStringLiteral("Cannot copy attachment"));
    }
    EXPECT_FALSE(QFileInfo::exists(m_downloads));
    // A null answer to "open" is false, and no system opener is tried.
    EXPECT_FALSE(blockingWait(media.open(ExportedMediaFile{.uri = QStringLiteral("/d/Vesk/clip.mp4"),
                                                           .name = QStringLiteral("clip.mp4"),
                                                           .mime = QStringLiteral("video/mp4"), .location = {}})));
    EXPECT_TRUE(m_opened.isEmpty());
}

} // namespace
} // namespace vesk
