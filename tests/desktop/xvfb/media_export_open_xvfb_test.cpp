// "open" with the real system opener on a real display: Qt hands the file to
// xdg-open, here a stand-in first on PATH that records what it was given.
#include "desktop/media_export_channel.h"
#include "engine/host_channel_names.h"
#include "engine/vesk_engine.h"
#include "tests/desktop/channel_call.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace vesk {
namespace {

TEST(MediaExportOpenXvfb, TheSystemOpenerReceivesTheCanonicalPath)
{
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString record = dir.filePath(QStringLiteral("opened.txt"));
    const QString bin = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    QFile opener(bin + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + QFile::encodeName(record) + ".part'\nmv '"
                 + QFile::encodeName(record) + ".part' '" + QFile::encodeName(record) + "'\n");
    opener.close();
    ASSERT_TRUE(opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Before Qt looks for a launcher for the first time.
    qputenv("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));

    const QString downloads = dir.filePath(QStringLiteral("Downloads"));
    const std::optional<CheckedFolder> folder = exportDirectory(downloads);
    ASSERT_TRUE(folder.has_value());
    ASSERT_TRUE(QDir().mkpath(folder->path + QStringLiteral("/sub")));
    QFile clip(folder->path + QStringLiteral("/clip.mp4"));
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.close();

    VeskEngine engine;
    MediaExportSources sources = desktopMediaExportSources();
    sources.downloadsFolder = [downloads] { return downloads; };
    const MediaExportChannel channel(engine.messenger(), std::move(sources));
    const test::ChannelAnswer answer = test::callChannel(
        engine, QString(host_channels::kMediaExport), QStringLiteral("open"),
        QVariantMap{{QStringLiteral("uri"), downloads + QStringLiteral("/Vesk/sub/../clip.mp4")}});
    ASSERT_EQ(answer.kind, test::ChannelAnswer::Kind::Success);
    EXPECT_EQ(answer.value, QVariant(true));

    ASSERT_TRUE(test::waitUntil([&] { return QFileInfo::exists(record); }));
    QFile recorded(record);
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    const QList<QByteArray> arguments = recorded.readAll().trimmed().split('\n');
    ASSERT_EQ(arguments.size(), 1);
    const QUrl url(QString::fromUtf8(arguments.first()));
    EXPECT_TRUE(url.isLocalFile()) << arguments.first().toStdString();
    EXPECT_EQ(url.toLocalFile(), QFileInfo(clip).canonicalFilePath());

    // A refused file never reaches it.
    QFile::remove(record);
    const test::ChannelAnswer refused = test::callChannel(
        engine, QString(host_channels::kMediaExport), QStringLiteral("open"),
        QVariantMap{{QStringLiteral("uri"), opener.fileName()}});
    EXPECT_EQ(refused.value, QVariant(false));
    EXPECT_FALSE(test::waitUntil([&] { return QFileInfo::exists(record); }, std::chrono::milliseconds(500)));
}

} // namespace
} // namespace vesk
