#include "desktop/voice_recorder_channel.h"

#include "core/util/files/private_temporary_root.h"
#include "desktop/host_channels.h"
#include "engine/host_channel_names.h"
#include "engine/vesk_engine.h"
#include "tests/desktop/channel_call.h"
#include "tests/support/pulseaudio_peer.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"
#include "vesk_voice_codec/src/vesk_voice_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace vesk {
namespace {

using test::ChannelAnswer;
using test::fileContent;

constexpr qsizetype kOneSecond = 96000;
const char* const kUnavailable = "Microphone unavailable or permission denied";

QByteArray pattern(qsizetype samples, int seed = 0)
{
    QList<qint16> values;
    values.reserve(samples);
    for (qsizetype i = 0; i < samples; ++i) {
        values.append(qint16(((i * 37 + seed) % 20001) - 10000));
    }
    return test::s16le(values);
}

QString voiceFolder()
{
    const std::optional<QString> root = privateTemporaryRoot();
    return root ? *root + QStringLiteral("/VeskVoice") : QString();
}

QStringList recordingsLeft()
{
    return QDir(voiceFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

class VoiceRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Recordings kept by earlier tests of this process are theirs.
        QDir(voiceFolder()).removeRecursively();
        startWith(test::PulseAudioPeer::Options{});
    }

    void startWith(test::PulseAudioPeer::Options options, quint64 maxDataBytes = 691'200'000)
    {
        m_channel.reset();
        m_peer = std::make_unique<test::PulseAudioPeer>(options);
        QString error;
        ASSERT_TRUE(m_peer->start(&error)) << error.toStdString();
        m_channel = std::make_unique<VoiceRecorderChannel>(
            m_engine.messenger(), VoiceRecorderOptions{.server = m_peer->server(), .maxDataBytes = maxDataBytes});
    }

    ChannelAnswer call(const char* method, const QVariant& argument = {})
    {
        return test::callChannel(m_engine, QString(host_channels::kVoiceRecorder), QString::fromLatin1(method),
                                 argument);
    }

    // Starts a recording and answers its path.
    QString start()
    {
        const ChannelAnswer started = call("start", QVariantMap{{QStringLiteral("format"), QStringLiteral("aac")}});
        EXPECT_EQ(started.kind, ChannelAnswer::Kind::Success) << started.message.toStdString();
        return started.value.toMap().value(QStringLiteral("path")).toString();
    }

    // Feeds samples and waits until the file holds dataBytes after its header.
    void feedAndWait(const QString& path, const QByteArray& samples, qsizetype dataBytes)
    {
        ASSERT_TRUE(m_peer->feed(samples));
        EXPECT_TRUE(test::waitUntil([&] { return QFileInfo(path).size() >= 44 + dataBytes; }))
            << "file holds " << QFileInfo(path).size();
        EXPECT_EQ(QFileInfo(path).size(), 44 + dataBytes);
    }

    static void expectFailure(const ChannelAnswer& answer, const char* code, const QString& message)
    {
        EXPECT_EQ(answer.kind, ChannelAnswer::Kind::Error);
        EXPECT_EQ(answer.code, QString::fromLatin1(code));
        EXPECT_EQ(answer.message, message);
    }

    VeskEngine m_engine;
    std::unique_ptr<test::PulseAudioPeer> m_peer;
    std::unique_ptr<VoiceRecorderChannel> m_channel;
};

TEST_F(VoiceRecorderTest, OneSecondOfAudioIsKeptAsItWasCaptured)
{
    const QString path = start();
    ASSERT_FALSE(path.isEmpty());
    EXPECT_EQ(QFileInfo(path).absolutePath(), voiceFolder());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^voice-\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}\\.wav$"))
                    .match(QFileInfo(path).fileName())
                    .hasMatch())
        << path.toStdString();
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    const QByteArray fed = pattern(kOneSecond / 2);
    feedAndWait(path, fed, kOneSecond);
    EXPECT_EQ(call("amplitude").value.toMap().value(QStringLiteral("durationMs")), QVariant::fromValue<qlonglong>(1000));

    const ChannelAnswer stopped = call("stop");
    ASSERT_EQ(stopped.kind, ChannelAnswer::Kind::Success) << stopped.message.toStdString();
    const QVariantMap result = stopped.value.toMap();
    EXPECT_EQ(result.value(QStringLiteral("path")), path);
    EXPECT_EQ(result.value(QStringLiteral("size")), QVariant::fromValue<qlonglong>(96044));
    EXPECT_EQ(result.value(QStringLiteral("durationMs")), QVariant::fromValue<qlonglong>(1000));

    const QByteArray wav = fileContent(path);
    ASSERT_EQ(wav.size(), 96044);
    EXPECT_EQ(wav.mid(44), fed);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 4), 96036u);
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 28), 96000u);
    EXPECT_EQ(wav.mid(36, 4), "data");
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), 96000u);

    // What sox reads and what the voice codec encodes.
    for (const auto& [option, expected] : {std::pair{"-r", "48000"}, std::pair{"-c", "1"}, std::pair{"-b", "16"}}) {
        QProcess soxi;
        soxi.start(QStringLiteral("soxi"), {QString::fromLatin1(option), path});
        ASSERT_TRUE(soxi.waitForFinished(10000));
        EXPECT_EQ(soxi.readAllStandardOutput().trimmed(), QByteArray(expected)) << option;
    }
    const QTemporaryDir out;
    const QByteArray ogg = QFile::encodeName(out.filePath(QStringLiteral("voice.ogg")));
    EXPECT_EQ(vesk_voice_encode(QFile::encodeName(path).constData(), ogg.constData(), 32000), 0);
    EXPECT_GT(QFileInfo(QString::fromUtf8(ogg)).size(), 0);

    // Handed over: the file stays when the channel goes.
    m_channel.reset();
    EXPECT_TRUE(QFileInfo::exists(path));
}

TEST_F(VoiceRecorderTest, AmplitudeReportsThePeakSinceTheLastQuery)
{
    const QString path = start();
    struct Step {
        const char* name;
        QList<qint16> samples;
        int amplitude;
        double level;
    };
    const Step steps[] = {
        {"full-scale negative", {100, -32768, 5, 0}, 32767, 1.0},
        {"only the new peak", {1000, -999, 3}, 1000, 1000 / 32767.0},
        {"silence", {0, 0, 0, 0}, 0, 0.0},
        {"positive full scale", {32767}, 32767, 1.0},
    };
    qsizetype total = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        total += step.samples.size() * 2;
        feedAndWait(path, test::s16le(step.samples), total);
        const QVariantMap level = call("amplitude").value.toMap();
        EXPECT_EQ(level.value(QStringLiteral("amplitude")), QVariant(step.amplitude));
        EXPECT_EQ(level.value(QStringLiteral("level")).typeId(), QMetaType::Double);
        EXPECT_DOUBLE_EQ(level.value(QStringLiteral("level")).toDouble(), step.level);
        EXPECT_EQ(level.value(QStringLiteral("durationMs")).typeId(), QMetaType::LongLong);
    }
    // Asked again without new audio: nothing.
    EXPECT_EQ(call("amplitude").value.toMap().value(QStringLiteral("amplitude")), QVariant(0));
}

TEST_F(VoiceRecorderTest, WhilePausedNothingIsRecorded)
{
    // The microphone keeps delivering to another program meanwhile, so what
    // is said during the pause reaches the server and is dropped for us.
    QString error;
    ASSERT_TRUE(m_peer->startOtherRecorder(&error)) << error.toStdString();
    const QString path = start();
    const QByteArray before = pattern(4800);
    feedAndWait(path, before, 9600);
    const ChannelAnswer paused = call("pause");
    ASSERT_EQ(paused.kind, ChannelAnswer::Kind::Success);
    EXPECT_EQ(paused.value.toMap().value(QStringLiteral("durationMs")), QVariant::fromValue<qlonglong>(100));
    EXPECT_EQ(paused.value.toMap().value(QStringLiteral("amplitude")).typeId(), QMetaType::Int);

    ASSERT_TRUE(m_peer->feed(pattern(9600, 7)));
    ASSERT_TRUE(test::waitUntil([&] { return m_peer->unreadBytes() == 0; }));
    QTest::qWait(200);
    const QVariantMap during = call("amplitude").value.toMap();
    EXPECT_EQ(during.value(QStringLiteral("durationMs")), QVariant::fromValue<qlonglong>(100));
    EXPECT_EQ(during.value(QStringLiteral("amplitude")), QVariant(0));
    EXPECT_EQ(QFileInfo(path).size(), 44 + 9600);
    // A second pause changes nothing and still answers the level.
    const ChannelAnswer again = call("pause");
    ASSERT_EQ(again.kind, ChannelAnswer::Kind::Success);
    EXPECT_EQ(again.value.toMap().value(QStringLiteral("durationMs")), QVariant::fromValue<qlonglong>(100));

    ASSERT_EQ(call("resume").kind, ChannelAnswer::Kind::Success);
    const QByteArray after = pattern(4800, 3);
    feedAndWait(path, after, 19200);
    const ChannelAnswer stopped = call("stop");
    ASSERT_EQ(stopped.kind, ChannelAnswer::Kind::Success);
    EXPECT_EQ(stopped.value.toMap().value(QStringLiteral("durationMs")), QVariant::fromValue<qlonglong>(200));
    EXPECT_EQ(fileContent(path).mid(44), before + after);
}

TEST_F(VoiceRecorderTest, ALostServerRefusesPauseAndResumeButKeepsWhatWasRecorded)
{
    const QString path = start();
    const QByteArray fed = pattern(4800);
    feedAndWait(path, fed, 9600);
    m_peer->stop();
    for (const char* method : {"pause", "resume"}) {
        SCOPED_TRACE(method);
        expectFailure(call(method), "voice_recording_failed", QStringLiteral("Cannot change recording state"));
    }
    // The level still answers, and what reached the file before is kept.
    EXPECT_EQ(call("amplitude").value.toMap().value(QStringLiteral("durationMs")), QVariant::fromValue<qlonglong>(100));
    const ChannelAnswer stopped = call("stop");
    ASSERT_EQ(stopped.kind, ChannelAnswer::Kind::Success) << stopped.message.toStdString();
    EXPECT_EQ(stopped.value.toMap().value(QStringLiteral("size")), QVariant::fromValue<qlonglong>(44 + 9600));
    EXPECT_EQ(fileContent(path).mid(44), fed);
}

TEST_F(VoiceRecorderTest, AStopBeforeAnyAudioFailsAndLeavesNoFile)
{
    const QString path = start();
    ASSERT_TRUE(QFileInfo::exists(path));
    expectFailure(call("stop"), "voice_recording_failed", QStringLiteral("Voice recording failed"));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(recordingsLeft().isEmpty()) << recordingsLeft().join(u' ').toStdString();
    // Idle again.
    EXPECT_EQ(call("stop").value, QVariant(QVariantMap()));
}

TEST_F(VoiceRecorderTest, ASecondStartIsBusyAndTheFirstGoesOn)
{
    const QString path = start();
    expectFailure(call("start"), "busy", QStringLiteral("Voice is already recording"));
    const QByteArray fed = pattern(2400);
    feedAndWait(path, fed, 4800);
    const ChannelAnswer stopped = call("stop");
    ASSERT_EQ(stopped.kind, ChannelAnswer::Kind::Success);
    EXPECT_EQ(stopped.value.toMap().value(QStringLiteral("path")), path);
    EXPECT_EQ(fileContent(path).mid(44), fed);
    EXPECT_EQ(recordingsLeft(), QStringList{QFileInfo(path).fileName()});
}

TEST_F(VoiceRecorderTest, IdleAnswers)
{
    struct Row {
        const char* method;
        ChannelAnswer::Kind kind;
        QVariant value;
    };
    const Row rows[] = {
        {"stop", ChannelAnswer::Kind::Success, QVariantMap()},
        {"amplitude", ChannelAnswer::Kind::Success, QVariantMap()},
        {"pause", ChannelAnswer::Kind::Success, QVariantMap()},
        {"resume", ChannelAnswer::Kind::Success, QVariantMap()},
        {"cancel", ChannelAnswer::Kind::Success, QVariantMap{{QStringLiteral("cancelled"), true}}},
        {"Start", ChannelAnswer::Kind::NotImplemented, QVariant()},
        {"save", ChannelAnswer::Kind::NotImplemented, QVariant()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.method);
        const ChannelAnswer answer = call(row.method, QVariantList{1, 2});
        EXPECT_EQ(answer.kind, row.kind);
        EXPECT_EQ(answer.value, row.value);
    }
}

TEST_F(VoiceRecorderTest, CancelDeletesTheRecording)
{
    const QString path = start();
    feedAndWait(path, pattern(960), 1920);
    const ChannelAnswer cancelled = call("cancel");
    EXPECT_EQ(cancelled.value, QVariant(QVariantMap{{QStringLiteral("cancelled"), true}}));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(call("amplitude").value, QVariant(QVariantMap()));
}

TEST_F(VoiceRecorderTest, ReleasingTheChannelsMidRecordingDeletesTheFile)
{
    m_channel.reset();
    HostChannels channels(m_engine.messenger(), nullptr, AppInfoSources{}, MediaExportSources{},
                          VoiceRecorderOptions{.server = m_peer->server()});
    const QString path = start();
    feedAndWait(path, pattern(960), 1920);
    channels.release();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(call("amplitude").kind, ChannelAnswer::Kind::NotImplemented);
}

TEST_F(VoiceRecorderTest, BeyondTheLengthLimitStopFailsAndDeletes)
{
    // Two hours stand in for a limit of 0.1 s.
    startWith(test::PulseAudioPeer::Options{}, 9600);
    const QString path = start();
    ASSERT_TRUE(m_peer->feed(pattern(9600)));
    QTest::qWait(400);
    // Audio over the limit is dropped silently; the level keeps answering.
    EXPECT_EQ(call("amplitude").kind, ChannelAnswer::Kind::Success);
    EXPECT_LE(QFileInfo(path).size(), 44 + 9600);
    expectFailure(call("stop"), "voice_recording_failed", QStringLiteral("Voice recording failed"));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(VoiceRecorderTest, AnotherSourceFormatIsResampledToTheOneAskedFor)
{
    startWith(test::PulseAudioPeer::Options{.withSource = true, .rate = 44100, .channels = 2});
    const QString path = start();
    ASSERT_TRUE(m_peer->feed(QByteArray(44100 * 4 / 2, '\x10')));
    EXPECT_TRUE(test::waitUntil([&] { return QFileInfo(path).size() > 44 + 40000; }));
    ASSERT_EQ(call("stop").kind, ChannelAnswer::Kind::Success);
    QProcess soxi;
    soxi.start(QStringLiteral("soxi"), {path});
    ASSERT_TRUE(soxi.waitForFinished(10000));
    const QByteArray report = soxi.readAllStandardOutput();
    EXPECT_TRUE(report.contains("Channels       : 1")) << report.toStdString();
    EXPECT_TRUE(report.contains("Sample Rate    : 48000")) << report.toStdString();
}

TEST_F(VoiceRecorderTest, WithoutServerOrSourceTheMicrophoneIsUnavailable)
{
    const QTemporaryDir nowhere;
    struct Row {
        const char* name;
        std::function<void()> arrange;
    };
    const Row rows[] = {
        {"no server",
         [&] {
             m_channel = std::make_unique<VoiceRecorderChannel>(
                 m_engine.messenger(),
                 VoiceRecorderOptions{.server = QStringLiteral("unix:") + nowhere.filePath(QStringLiteral("native"))});
         }},
        {"no source", [&] { startWith(test::PulseAudioPeer::Options{.withSource = false}); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_channel.reset();
        row.arrange();
        expectFailure(call("start"), "voice_recording_failed", QString::fromLatin1(kUnavailable));
        EXPECT_TRUE(recordingsLeft().isEmpty()) << recordingsLeft().join(u' ').toStdString();
        EXPECT_EQ(call("stop").value, QVariant(QVariantMap()));
    }
}

TEST_F(VoiceRecorderTest, APlantedVoiceFolderIsRefused)
{
    const std::optional<QString> root = privateTemporaryRoot();
    ASSERT_TRUE(root.has_value());
    const QString folder = *root + QStringLiteral("/VeskVoice");
    const QTemporaryDir elsewhere;

    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    const ChannelAnswer throughLink = call("start");
    EXPECT_EQ(throughLink.code, QStringLiteral("voice_recording_failed"));
    EXPECT_TRUE(throughLink.message.startsWith(QStringLiteral("create_directories: "))) << throughLink.message.toStdString();
    EXPECT_TRUE(throughLink.message.endsWith(folder)) << throughLink.message.toStdString();
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    ASSERT_TRUE(QFile::remove(folder));

    ASSERT_TRUE(QDir().mkdir(folder));
    if (::chown(QFile::encodeName(folder).constData(), 65534, 65534) != 0) {
        QDir().rmdir(folder);
        GTEST_SKIP() << "cannot give a folder to another user here";
    }
    const ChannelAnswer foreign = call("start");
    EXPECT_EQ(foreign.code, QStringLiteral("voice_recording_failed"));
    EXPECT_TRUE(foreign.message.startsWith(QStringLiteral("create_directories: "))) << foreign.message.toStdString();
    EXPECT_TRUE(QDir(folder).isEmpty());
    QDir().rmdir(folder);
}

} // namespace
} // namespace vesk
