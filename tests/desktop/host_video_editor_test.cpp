// The video editor as the program serves it: HostChannels on the engine's
// messenger, real decoding and encoding of files made by ffmpeg, called as
// app calls it.
#include "core/util/files/private_temporary_root.h"
#include "desktop/host_channels.h"
#include "desktop/video_editor/work_directory.h"
#include "engine/host_channel_names.h"
#include "engine/vesk_engine.h"
#include "tests/desktop/channel_call.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace vesk {
namespace {

using test::ChannelAnswer;
using test::PendingChannelCall;

constexpr int kJobWaitMs = 120000;

class HostVideoEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const std::optional<QString> root = privateTemporaryRoot();
        ASSERT_TRUE(root.has_value());
        m_root = *root;
        m_before = workDirectories();
        m_channels = std::make_unique<HostChannels>(m_engine.messenger());
    }

    void TearDown() override
    {
        m_channels.reset();
        EXPECT_TRUE(test::waitUntil([this] { return workDirectories().isEmpty(); }, std::chrono::seconds(30)))
            << workDirectories().join(u' ').toStdString();
    }

    // testsrc2 with a sine, H.264 and AAC, in the test's folder.
    QString clip(const QString& name, const QString& size, double seconds)
    {
        const QString path = QFileInfo(m_dir.path()).canonicalFilePath() + u'/' + name;
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-y"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc2=size=%1:rate=30:duration=%2").arg(size).arg(seconds),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                      QStringLiteral("aac"), path});
        const bool ok = ffmpeg.waitForStarted() && ffmpeg.waitForFinished(300000) && ffmpeg.exitCode() == 0;
        EXPECT_TRUE(ok) << ffmpeg.readAllStandardError().toStdString();
        return path;
    }

    std::unique_ptr<PendingChannelCall> start(const QString& method, const QVariantMap& argument)
    {
        return std::make_unique<PendingChannelCall>(m_engine, QString(host_channels::kVideoEditor), method, argument);
    }

    ChannelAnswer call(const QString& method, const QVariantMap& argument)
    {
        return test::callChannel(m_engine, QString(host_channels::kVideoEditor), method, argument);
    }

    [[nodiscard]] QStringList workDirectories() const
    {
        QStringList made = QDir(m_root).entryList({QStringLiteral("vesk-video-editor-*")},
                                                  QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& left : m_before) {
            made.removeOne(left);
        }
        return made;
    }

    static QVariantMap request(const QString& id, const QString& input, QVariantMap extra = {})
    {
        extra.insert(QStringLiteral("requestId"), id);
        extra.insert(QStringLiteral("inputPath"), input);
        return extra;
    }

    VeskEngine m_engine;
    QTemporaryDir m_dir;
    QString m_root;
    QStringList m_before;
    std::unique_ptr<HostChannels> m_channels;
};

TEST_F(HostVideoEditor, ThumbnailsUntilReleased)
{
    const QString source = clip(QStringLiteral("clip.mp4"), QStringLiteral("160x90"), 2);
    auto thumbnails = start(QStringLiteral("thumbnails"),
                            request(QStringLiteral("thumbs-1"), source, {{QStringLiteral("count"), 4}}));
    const ChannelAnswer& answer = thumbnails->wait(kJobWaitMs);
    ASSERT_EQ(answer.kind, ChannelAnswer::Kind::Success) << answer.message.toStdString();
    const QVariantMap result = answer.value.toMap();
    EXPECT_EQ(result.value(QStringLiteral("width")), QVariant(qlonglong(160)));
    EXPECT_EQ(result.value(QStringLiteral("height")), QVariant(qlonglong(90)));
    EXPECT_EQ(result.value(QStringLiteral("durationMs")), QVariant(qlonglong(2000)));
    const QVariantList paths = result.value(QStringLiteral("paths")).toList();
    ASSERT_EQ(paths.size(), 4);
    for (int i = 0; i < paths.size(); ++i) {
        const QString path = paths[i].toString();
        EXPECT_TRUE(path.endsWith(QStringLiteral("/frame-%1.png").arg(i))) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
    }
    const ChannelAnswer released =
        call(QStringLiteral("releaseThumbnails"), {{QStringLiteral("requestId"), QStringLiteral("thumbs-1")}});
    EXPECT_EQ(released.value, QVariant(true));
    EXPECT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(paths[0].toString()); }, std::chrono::seconds(30)));
    EXPECT_TRUE(workDirectories().isEmpty());
}

TEST_F(HostVideoEditor, AnExportStaysWithTheCallerOnceReleased)
{
    const QString source = clip(QStringLiteral("clip.mp4"), QStringLiteral("160x90"), 1);
    auto exporting = start(QStringLiteral("export"), request(QStringLiteral("export-1"), source));
    const ChannelAnswer& answer = exporting->wait(kJobWaitMs);
    ASSERT_EQ(answer.kind, ChannelAnswer::Kind::Success) << answer.message.toStdString();
    const QString path = answer.value.toMap().value(QStringLiteral("path")).toString();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/output.mp4"))) << path.toStdString();
    EXPECT_EQ(answer.value.toMap().value(QStringLiteral("width")), QVariant(qlonglong(160)));
    const ChannelAnswer released =
        call(QStringLiteral("releaseExport"), {{QStringLiteral("requestId"), QStringLiteral("export-1")}});
    EXPECT_EQ(released.value, QVariant(true));
    m_channels.reset();
    EXPECT_TRUE(QFileInfo(path).isFile());
    EXPECT_GT(QFileInfo(path).size(), 0);
    // The caller's own now; the test tidies up after itself.
    video_editor::removeWorkDirectory(QFileInfo(path).path());
}

TEST_F(HostVideoEditor, ThreeRecordingSegmentsJoinIntoOneNote)
{
    const QStringList segments{clip(QStringLiteral("0.mp4"), QStringLiteral("160x90"), 0.5),
                               clip(QStringLiteral("1.mp4"), QStringLiteral("160x90"), 0.5),
                               clip(QStringLiteral("2.mp4"), QStringLiteral("160x90"), 0.5)};
    QVariantList list;
    for (const QString& segment : segments) {
        list.append(segment);
    }
    auto joining = start(QStringLiteral("export"),
                         request(QStringLiteral("note-1"), segments[0],
                                 {{QStringLiteral("inputPaths"), list},
                                  {QStringLiteral("videoNote"), true}}));
    const ChannelAnswer& answer = joining->wait(kJobWaitMs);
    ASSERT_EQ(answer.kind, ChannelAnswer::Kind::Success) << answer.message.toStdString();
    const QVariantMap result = answer.value.toMap();
    EXPECT_EQ(result.value(QStringLiteral("width")), QVariant(qlonglong(360)));
    EXPECT_EQ(result.value(QStringLiteral("height")), QVariant(qlonglong(360)));
    EXPECT_NEAR(result.value(QStringLiteral("durationMs")).toDouble(), 1500, 100);
    const QString path = result.value(QStringLiteral("path")).toString();
    // Only the joined file is left in the job's folder.
    EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("output.mp4")});
    const ChannelAnswer discarded =
        call(QStringLiteral("discardExport"), {{QStringLiteral("requestId"), QStringLiteral("note-1")}});
    EXPECT_EQ(discarded.value, QVariant(true));
    EXPECT_TRUE(test::waitUntil([&] { return !QFileInfo::exists(path); }, std::chrono::seconds(30)));
}

TEST_F(HostVideoEditor, ReleasingTheChannelsMidExportCancelsIt)
{
    const QString source = clip(QStringLiteral("long.mp4"), QStringLiteral("640x360"), 20);
    auto exporting = start(QStringLiteral("export"), request(QStringLiteral("export-long"), source));
    ASSERT_TRUE(test::waitUntil([this] { return !workDirectories().isEmpty(); }, std::chrono::seconds(60)));
    m_channels->release();
    const ChannelAnswer& answer = exporting->wait(kJobWaitMs);
    EXPECT_EQ(answer.kind, ChannelAnswer::Kind::Error);
    EXPECT_EQ(answer.code, QStringLiteral("cancelled"));
    EXPECT_EQ(answer.message, QStringLiteral("Video processing was cancelled"));
    // The worker deletes its own folder when it sees the flag.
    EXPECT_TRUE(test::waitUntil([this] { return workDirectories().isEmpty(); }, std::chrono::seconds(30)))
        << workDirectories().join(u' ').toStdString();
}

} // namespace
} // namespace vesk
