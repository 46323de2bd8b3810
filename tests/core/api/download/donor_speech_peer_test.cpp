#include "core/api/tolvane_api.h"
#include "core/live/donor_speech_audio.h"
#include "core/live/donor_speech_cancellation.h"
#include "core/live/donor_speech_errors.h"
#include "core/util/async/fake_timer_source.h"
#include "core/util/clock.h"
#include "tests/core/api/upload/api_outcome.h"
#include "tests/support/fake_service.h"
#include "tests/support/network_isolation.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>

namespace vesk {
namespace {

using test::FakeService;
using test::ScriptedResponse;

const QString kStream = QStringLiteral("0F1E2D3C-4b5a-6978-8a9b-0c1d2e3f4a5b");

QByteArray speechWav(quint32 dataBytes, quint16 channels = 1)
{
    QByteArray wav(44 + qsizetype(dataBytes), '\0');
    char* p = wav.data();
    std::memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(wav.size() - 8), p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(channels, p + 22);
    qToLittleEndian<quint32>(22050, p + 24);
    qToLittleEndian<quint32>(44100, p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, p + 40);
    for (quint32 i = 0; i < dataBytes; ++i) {
        p[44 + i] = char(i * 13);
    }
    return wav;
}

ScriptedResponse speech(const QByteArray& wav, const QByteArray& volume = "55",
                        const QByteArray& type = "audio/x-wav")
{
    ScriptedResponse response = ScriptedResponse::text(200, wav, type);
    if (!volume.isNull()) {
        response.headers.set("X-Vesk-Donation-TTS-Volume", volume);
    }
    return response;
}

class DonorSpeechTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VESK_REQUIRE_ISOLATED_NETWORK();
        ASSERT_TRUE(service.start()) << service.errorString().toStdString();
        TolvaneApiOptions options;
        options.baseUrl = QStringLiteral("https://api.vesk.test/api");
        options.clock = &clock;
        options.timers = timers;
        api = TolvaneApi::create(options);
        api->setToken(QStringLiteral("t0ken"));
    }

    test::Pending<DonorSpeechAudio> fetch(qint64 eventId = 7, QString stream = kStream)
    {
        return test::startTask(api->fetchDonorSpeech(stream, eventId, cancellation, [this] { return active; }));
    }

    QString failureOfFetch(qint64 eventId = 7, QString stream = kStream)
    {
        return test::failureText(test::finishTask(fetch(eventId, stream)).error());
    }

    void expectCleanedUp() const
    {
        EXPECT_EQ(api->contentRequestCancelCount(), 0u);
        EXPECT_EQ(cancellation.callbackCount(), 0u);
    }

    FakeClock clock;
    std::shared_ptr<FakeTimerSource> timers = std::make_shared<FakeTimerSource>(clock);
    FakeService service;
    std::shared_ptr<TolvaneApi> api;
    DonorSpeechCancellation cancellation;
    bool active = true;
};

TEST_F(DonorSpeechTest, ValidatedSpeechAndItsVolume)
{
    const QByteArray wav = speechWav(44'100);
    service.setFallback(speech(wav));
    const auto pending = test::finishTask(fetch());
    ASSERT_TRUE(pending.succeeded()) << test::failureText(pending.error()).toStdString();
    EXPECT_EQ(pending.value().bytes.view(), QByteArrayView(wav));
    EXPECT_EQ(pending.value().volume, 55);
    ASSERT_EQ(service.requests().size(), 1);
    const test::RecordedRequest& request = service.requests().first();
    EXPECT_EQ(request.method, QByteArrayLiteral("POST"));
    EXPECT_EQ(request.path, QStringLiteral("/api/live/streams/") + kStream + QStringLiteral("/donation-events/7/speech/"));
    EXPECT_EQ(request.header("accept"), QByteArrayLiteral("audio/wav"));
    EXPECT_EQ(request.header("accept-encoding"), QByteArrayLiteral("identity"));
    EXPECT_EQ(request.header("cache-control"), QByteArrayLiteral("no-store"));
    EXPECT_EQ(request.header("x-vesk-donation-playback"), QByteArrayLiteral("1"));
    EXPECT_EQ(request.header("content-length"), QByteArrayLiteral("0"));
    EXPECT_EQ(request.header("authorization"), QByteArrayLiteral("Token t0ken"));
    expectCleanedUp();
}

TEST_F(DonorSpeechTest, ScopeIsCheckedBeforeAnythingIsSent)
{
    EXPECT_EQ(failureOfFetch(0), QStringLiteral("DonorSpeechFailure(0): invalid_speech_scope"));
    EXPECT_EQ(failureOfFetch(-3), QStringLiteral("DonorSpeechFailure(0): invalid_speech_scope"));
    EXPECT_EQ(failureOfFetch(7, QStringLiteral("stream-1")), QStringLiteral("DonorSpeechFailure(0): invalid_speech_scope"));
    EXPECT_EQ(failureOfFetch(7, kStream + u'0'), QStringLiteral("DonorSpeechFailure(0): invalid_speech_scope"));
    EXPECT_EQ(service.connectionsOpened(), 0);
}

TEST_F(DonorSpeechTest, NoTokenOrAnEndedRunSendsNothing)
{
    active = false;
    EXPECT_EQ(failureOfFetch(), QStringLiteral("DonorSpeechCancelled"));
    active = true;
    cancellation.cancel();
    EXPECT_EQ(failureOfFetch(), QStringLiteral("DonorSpeechCancelled"));
    cancellation = DonorSpeechCancellation();
    api->setToken(QStringLiteral("  "));
    EXPECT_EQ(failureOfFetch(), QStringLiteral("DonorSpeechCancelled"));
    EXPECT_EQ(service.connectionsOpened(), 0);
}

TEST_F(DonorSpeechTest, ResponseContract)
{
    const QByteArray wav = speechWav(2'000);
    const QString invalid = QStringLiteral("DonorSpeechFailure(0): invalid_speech_response");
    struct Row {
        const char* name;
        ScriptedResponse response;
        QString outcome;
    };
    ScriptedResponse gzip = speech(wav);
    gzip.headers.set("Content-Encoding", "gzip");
    ScriptedResponse identity = speech(wav);
    identity.headers.set("Content-Encoding", "identity");
    ScriptedResponse declaredHuge = speech(wav);
    declaredHuge.contentLength = 8'388'609;
    ScriptedResponse cut = ScriptedResponse::cutMidBody(wav, 100);
    cut.headers.set("Content-Type", "audio/wav");
    cut.headers.set("X-Vesk-Donation-TTS-Volume", "20");
    ScriptedResponse unsized = speech(QByteArray(8'388'609, 'w'));
    unsized.chunked = true;
    const std::vector<Row> rows{
        {"volume 1", speech(wav, "1"), QStringLiteral("no failure")},
        {"volume 100", speech(wav, "100"), QStringLiteral("no failure")},
        {"volume 0", speech(wav, "0"), invalid},
        {"volume 101", speech(wav, "101"), invalid},
        {"volume 050", speech(wav, "050"), invalid},
        {"volume +5", speech(wav, "+5"), invalid},
        {"volume missing", speech(wav, QByteArray()), invalid},
        {"audio/wav with parameters", speech(wav, "9", "AUDIO/WAV; codecs=1"), QStringLiteral("no failure")},
        {"audio/mpeg", speech(wav, "9", "audio/mpeg"), invalid},
        {"gzip", gzip, invalid},
        {"identity", identity, QStringLiteral("no failure")},
        {"declared above 8 MiB", declaredHuge, invalid},
        {"unsized above 8 MiB", unsized, QStringLiteral("DonorSpeechFailure(0): speech_too_large")},
        {"status 429", ScriptedResponse::json(429, R"({"detail":"slow_down"})"),
         QStringLiteral("DonorSpeechFailure(429): speech_http_error")},
        {"stereo", speech(speechWav(2'000, 2)), QStringLiteral("DonorSpeechFailure(0): invalid_speech_wav")},
        {"cut body", cut, QStringLiteral("DonorSpeechFailure(0): speech_network_error")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        service.enqueue(row.response);
        EXPECT_EQ(failureOfFetch(), row.outcome);
        expectCleanedUp();
    }
}

TEST_F(DonorSpeechTest, CancellingWhileTheBodyArrivesEndsAtOnce)
{
    ScriptedResponse held = speech(speechWav(400'000));
    held.hold = ScriptedResponse::Hold::InBody;
    held.holdAfterBytes = 100'000;
    service.setFallback(held);
    const auto pending = fetch();
    ASSERT_TRUE(service.waitForHeld(1));
    test::spinUntil([] { return false; }, std::chrono::milliseconds(50));
    ASSERT_FALSE(pending.done());
    cancellation.cancel();
    // Nothing more from the server is needed to end it.
    test::spinUntil([&] { return pending.done(); }, std::chrono::milliseconds(500));
    ASSERT_TRUE(pending.done());
    EXPECT_EQ(test::failureText(pending.error()), QStringLiteral("DonorSpeechCancelled"));
    EXPECT_TRUE(service.waitForConnectionsClosed(1));
    expectCleanedUp();
    service.releaseHeld();
}

TEST_F(DonorSpeechTest, AuthChangeCancelsTheRun)
{
    service.setFallback(ScriptedResponse::held(speech(speechWav(2'000))));
    const auto pending = fetch();
    ASSERT_TRUE(service.waitForHeld(1));
    api->setSessionId(QStringLiteral("new session"));
    test::finishTask(pending);
    EXPECT_EQ(test::failureText(pending.error()), QStringLiteral("DonorSpeechCancelled"));
    expectCleanedUp();
    service.releaseHeld();
}

TEST_F(DonorSpeechTest, FiftyFiveSecondsInAll)
{
    service.setFallback(ScriptedResponse::held(speech(speechWav(2'000))));
    const auto pending = fetch();
    ASSERT_TRUE(service.waitForHeld(1));
    clock.advance(54'999'999);
    EXPECT_FALSE(test::spinUntil([&] { return pending.done(); }, std::chrono::milliseconds(100)));
    clock.advance(1);
    test::finishTask(pending);
    EXPECT_EQ(test::failureText(pending.error()), QStringLiteral("DonorSpeechFailure(0): speech_timeout"));
    EXPECT_TRUE(service.waitForConnectionsClosed(1));
    expectCleanedUp();
    service.releaseHeld();
}

} // namespace
} // namespace vesk
