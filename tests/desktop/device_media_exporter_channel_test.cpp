// The application's exporter against the host's real media export channel.
#include "core/media/device_media_exporter.h"
#include "core/util/async/blocking_wait.h"
#include "desktop/media_export_channel.h"
#include "engine/platform_channel_error.h"
#include "engine/vesk_engine.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vesk {
namespace {

class DeviceMediaExporterChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_downloads = m_dir.filePath(QStringLiteral("Downloads"));
        m_channel = std::make_unique<MediaExportChannel>(
            m_engine.messenger(), MediaExportSources{
                                      .downloadsFolder = [this] { return m_downloads; },
                                      .openFile = [this](const QString& path) {
                                          m_hostOpened.append(path);
                                          return true;
                                      },
                                  });
    }

    [[nodiscard]] DeviceMediaExporter exporter()
    {
        return DeviceMediaExporter({
            .messenger = &m_engine.messenger(),
            // The host's folder differs, so a fallback copy would show.
            .downloadsFolder = [this] { return m_dir.filePath(QStringLiteral("app-downloads")); },
            .openFile = [this](const QString& path) {
                m_appOpened.append(path);
                return true;
            },
        });
    }

    QString source(const QString& name) const
    {
        return test::writeFile(m_dir.filePath(name), QByteArrayLiteral("media bytes"));
    }

    QTemporaryDir m_dir;
    QString m_downloads;
    VeskEngine m_engine;
    QStringList m_hostOpened;
    QStringList m_appOpened;
    std::unique_ptr<MediaExportChannel> m_channel;
};

TEST_F(DeviceMediaExporterChannelTest, SavesAndOpensThroughTheHost)
{
    const DeviceMediaExporter media = exporter();
    const std::optional<ExportedMediaFile> saved
        = blockingWait(media.save(source(QStringLiteral("clip.mp4")), QStringLiteral("video/mp4"), QStringLiteral("clip.mp4")));
    ASSERT_TRUE(saved.has_value());
    const QString folder = QFileInfo(m_downloads).canonicalFilePath() + QStringLiteral("/Vesk");
    EXPECT_EQ(saved->uri, folder + QStringLiteral("/clip.mp4"));
    EXPECT_EQ(saved->name, QStringLiteral("clip.mp4"));
    EXPECT_EQ(saved->location, QStringLiteral("Downloads\\Vesk"));
    EXPECT_TRUE(QFileInfo(saved->uri).isFile());
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("app-downloads"))));

    const auto again = blockingWait(media.saveSource(saved->uri, QString(), QString()));
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->name, QStringLiteral("clip (2).mp4"));
    EXPECT_EQ(again->mime, QStringLiteral("video/mp4"));

    EXPECT_TRUE(blockingWait(media.open(*saved)));
    EXPECT_EQ(m_hostOpened, QStringList{saved->uri});
    // Refused by the application's own check: the host never hears of it.
    ExportedMediaFile program = *saved;
    program.name = QStringLiteral("clip.exe");
    EXPECT_FALSE(blockingWait(media.open(program)));
    EXPECT_EQ(m_hostOpened.size(), 1);
    EXPECT_TRUE(m_appOpened.isEmpty());
}

TEST_F(DeviceMediaExporterChannelTest, TheHostsRefusalReachesTheCaller)
{
    const DeviceMediaExporter media = exporter();
    const QString folder = m_dir.filePath(QStringLiteral("a-folder"));
    ASSERT_TRUE(QDir().mkpath(m_downloads));
    // A link in place of the export folder.
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(folder, m_downloads + QStringLiteral("/Vesk")));
    try {
        (void)blockingWait(media.save(source(QStringLiteral("clip.mp4")), QString(), QStringLiteral("clip.mp4")));
        ADD_FAILURE() << "no error";
    } catch (const PlatformChannelError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("media_export_failed"));
        EXPECT_EQ(error.message(), QStringLiteral("Downloads directory is unavailable"));
    }
    EXPECT_TRUE(QDir(folder).isEmpty());
}

} // namespace
} // namespace vesk
