#include "tests/desktop/video_editor/video_editor_fixture.h"

#include "core/util/files/private_temporary_root.h"
#include "engine/host_channel_names.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFileInfo>

namespace vesk::video_editor::test {

void VideoEditorFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_base = QFileInfo(m_dir.path()).canonicalFilePath();
    const std::optional<QString> root = privateTemporaryRoot();
    ASSERT_TRUE(root.has_value());
    m_root = *root;
    // What an earlier test left is its own failure, not this one's.
    m_leftBefore = workDirectories();
    m_source = vesk::test::writeFile(m_base + QStringLiteral("/clips/clip.mp4"), QByteArrayLiteral("source video"));
    makeChannel();
}

void VideoEditorFixture::TearDown()
{
    m_work->open();
    m_channel.reset();
    EXPECT_TRUE(vesk::test::waitUntil([this] { return workDirectories().isEmpty(); }))
        << workDirectories().join(u' ').toStdString();
    // Workers end on their own; none may still be inside the work.
    EXPECT_TRUE(vesk::test::waitUntil([this] { return m_work->started() == m_work->finished(); }));
}

void VideoEditorFixture::makeChannel(const std::function<void(VideoEditorChannelOptions&)>& adjust)
{
    m_channel.reset();
    VideoEditorChannelOptions options;
    options.operations = m_work;
    if (adjust) {
        adjust(options);
    }
    m_channel = std::make_unique<VideoEditorChannel>(m_engine.messenger(), std::move(options));
}

ChannelAnswer VideoEditorFixture::call(const QString& method, const QVariant& argument)
{
    return vesk::test::callChannel(m_engine, QString(host_channels::kVideoEditor), method, argument);
}

std::unique_ptr<PendingChannelCall> VideoEditorFixture::start(const QString& method, const QVariant& argument)
{
    return std::make_unique<PendingChannelCall>(m_engine, QString(host_channels::kVideoEditor), method, argument);
}

QVariantMap VideoEditorFixture::job(const QString& id, QVariantMap extra) const
{
    extra.insert(QStringLiteral("requestId"), id);
    if (!extra.contains(QStringLiteral("inputPath"))) {
        extra.insert(QStringLiteral("inputPath"), m_source);
    }
    return extra;
}

QStringList VideoEditorFixture::workDirectories() const
{
    QStringList made = QDir(m_root).entryList({QStringLiteral("vesk-video-editor-*")},
                                              QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& left : m_leftBefore) {
        made.removeOne(left);
    }
    return made;
}

void VideoEditorFixture::holdWakeUps(VideoEditorChannelOptions& options)
{
    options.postWakeUp = [this](QObject*, std::function<void()> deliver) {
        const std::lock_guard lock(m_wakeUpsMutex);
        m_wakeUps.push_back(std::move(deliver));
    };
    options.backstop = std::chrono::hours(1);
}

std::size_t VideoEditorFixture::heldWakeUps() const
{
    const std::lock_guard lock(m_wakeUpsMutex);
    return m_wakeUps.size();
}

void VideoEditorFixture::runHeldWakeUps()
{
    std::vector<std::function<void()>> wakeUps;
    {
        const std::lock_guard lock(m_wakeUpsMutex);
        wakeUps.swap(m_wakeUps);
    }
    for (const auto& deliver : wakeUps) {
        deliver();
    }
}

void expectError(const ChannelAnswer& answer, const char* code, const char* message)
{
    EXPECT_EQ(answer.kind, ChannelAnswer::Kind::Error);
    EXPECT_EQ(answer.code, QString::fromLatin1(code));
    EXPECT_EQ(answer.message, QString::fromLatin1(message));
}

} // namespace vesk::video_editor::test
