#include "core/live/donor_speech_audio.h"
#include "core/live/donor_speech_cancellation.h"
#include "core/live/donor_speech_errors.h"
#include "core/live/donor_speech_wav.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>

namespace vesk {
namespace {

QByteArray canonicalWav(quint32 dataBytes)
{
    QByteArray wav(44 + qsizetype(dataBytes), '\0');
    char* p = wav.data();
    std::memcpy(p, "RIFF", 4);
    qToLittleEndian<quint32>(quint32(wav.size() - 8), p + 4);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, p + 16);
    qToLittleEndian<quint16>(1, p + 20);
    qToLittleEndian<quint16>(1, p + 22);
    qToLittleEndian<quint32>(22050, p + 24);
    qToLittleEndian<quint32>(44100, p + 28);
    qToLittleEndian<quint16>(2, p + 32);
    qToLittleEndian<quint16>(16, p + 34);
    std::memcpy(p + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, p + 40);
    for (quint32 i = 0; i < dataBytes; ++i) {
        p[44 + i] = char(i * 7);
    }
    return wav;
}

QString failureCode(const QByteArray& bytes)
{
    try {
        (void)validateDonorSpeechWav(bytes);
        return QStringLiteral("accepted");
    } catch (const DonorSpeechFailure& failure) {
        EXPECT_EQ(failure.status(), 0);
        return failure.code();
    }
}

void put32(QByteArray& bytes, qsizetype at, quint32 value)
{
    qToLittleEndian<quint32>(value, bytes.data() + at);
}

void put16(QByteArray& bytes, qsizetype at, quint16 value)
{
    qToLittleEndian<quint16>(value, bytes.data() + at);
}

TEST(DonorSpeechWav, CanonicalLayoutGivesItsDuration)
{
    EXPECT_EQ(validateDonorSpeechWav(canonicalWav(44'100)), 1'000'000);
    EXPECT_EQ(validateDonorSpeechWav(canonicalWav(2)), 2 * 1'000'000 / 44'100);
    EXPECT_EQ(validateDonorSpeechWav(canonicalWav(7'938'000)), 180'000'000);
}

TEST(DonorSpeechWav, EveryOneFieldMutationIsRefused)
{
    const QByteArray good = canonicalWav(4'410);
    struct Mutation {
        const char* name;
        std::function<void(QByteArray&)> apply;
    };
    const std::vector<Mutation> mutations{
        {"RIFF tag", [](QByteArray& b) { b[3] = 'X'; }},
        {"RIFF size one short", [](QByteArray& b) { put32(b, 4, quint32(b.size() - 9)); }},
        {"RIFF size one over", [](QByteArray& b) { put32(b, 4, quint32(b.size() - 7)); }},
        {"WAVE tag", [](QByteArray& b) { b[11] = 'F'; }},
        {"fmt tag", [](QByteArray& b) { b[15] = '_'; }},
        {"fmt size 18", [](QByteArray& b) { put32(b, 16, 18); }},
        {"format 3 (float)", [](QByteArray& b) { put16(b, 20, 3); }},
        {"format extensible", [](QByteArray& b) { put16(b, 20, 0xFFFE); }},
        {"two channels", [](QByteArray& b) { put16(b, 22, 2); }},
        {"44.1 kHz", [](QByteArray& b) { put32(b, 24, 44100); }},
        {"byte rate", [](QByteArray& b) { put32(b, 28, 44101); }},
        {"block align", [](QByteArray& b) { put16(b, 32, 4); }},
        {"8 bits", [](QByteArray& b) { put16(b, 34, 8); }},
        {"data tag", [](QByteArray& b) { b[39] = 'A'; }},
        {"odd data size", [](QByteArray& b) { put32(b, 40, 4'409); }},
        {"zero data size", [](QByteArray& b) { put32(b, 40, 0); }},
        {"data past the end", [](QByteArray& b) { put32(b, 40, 4'412); }},
        {"data shorter than the file", [](QByteArray& b) { put32(b, 40, 4'400); }},
        {"one trailing byte", [](QByteArray& b) { b.append('\0'); put32(b, 4, quint32(b.size() - 8)); }},
        {"a LIST chunk after data",
         [](QByteArray& b) {
             b.append("LIST\x04\x00\x00\x00INFO", 12);
             put32(b, 4, quint32(b.size() - 8));
         }},
        {"a second data chunk",
         [](QByteArray& b) {
             b.append("data\x02\x00\x00\x00\x00\x00", 10);
             put32(b, 4, quint32(b.size() - 8));
         }},
        {"fact chunk before fmt",
         [](QByteArray& b) {
             b.insert(12, QByteArray("fact\x04\x00\x00\x00\x00\x00\x00\x00", 12));
             put32(b, 4, quint32(b.size() - 8));
         }},
    };
    ASSERT_EQ(failureCode(good), QStringLiteral("accepted"));
    for (const Mutation& mutation : mutations) {
        SCOPED_TRACE(mutation.name);
        QByteArray bytes = good;
        mutation.apply(bytes);
        EXPECT_EQ(failureCode(bytes), QStringLiteral("invalid_speech_wav"));
    }
}

TEST(DonorSpeechWav, LengthLimits)
{
    EXPECT_EQ(failureCode(QByteArray()), QStringLiteral("invalid_speech_wav"));
    EXPECT_EQ(failureCode(canonicalWav(0)), QStringLiteral("invalid_speech_wav"));
    EXPECT_EQ(failureCode(canonicalWav(7'938'002)), QStringLiteral("invalid_speech_wav"));
    EXPECT_EQ(failureCode(canonicalWav(4).first(43)), QStringLiteral("invalid_speech_wav"));
    // Over 8 MiB in total even though the header would describe it.
    QByteArray huge = canonicalWav(2);
    huge.resize(8'388'609);
    put32(huge, 4, quint32(huge.size() - 8));
    put32(huge, 40, quint32(huge.size() - 44));
    EXPECT_EQ(failureCode(huge), QStringLiteral("invalid_speech_wav"));
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(DonorSpeechWav, AcceptsWhatEspeakAndSoxWrite)
{
    const QString espeak = QStandardPaths::findExecutable(QStringLiteral("espeak-ng"));
    const QString sox = QStandardPaths::findExecutable(QStringLiteral("sox"));
    if (espeak.isEmpty() || sox.isEmpty()) {
        GTEST_SKIP() << "espeak-ng or sox is not installed";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString spoken = dir.filePath(QStringLiteral("espeak.wav"));
    const QString tone = dir.filePath(QStringLiteral("sox.wav"));
    ASSERT_EQ(QProcess::execute(espeak, {QStringLiteral("-v"), QStringLiteral("ru"), QStringLiteral("-w"), spoken,
                                         QStringLiteral("Спасибо за донат")}),
              0);
    ASSERT_EQ(QProcess::execute(sox, {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"),
                                      QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                      QStringLiteral("16"), QStringLiteral("-e"), QStringLiteral("signed-integer"),
                                      tone, QStringLiteral("synth"), QStringLiteral("0.5"), QStringLiteral("sine"),
                                      QStringLiteral("440")}),
              0);
    for (const QString& path : {spoken, tone}) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray bytes = readAll(path);
        ASSERT_GT(bytes.size(), 44);
        EXPECT_EQ(validateDonorSpeechWav(bytes), qint64(bytes.size() - 44) * 1'000'000 / 44'100);
        QByteArray stereo = bytes;
        put16(stereo, 22, 2);
        EXPECT_EQ(failureCode(stereo), QStringLiteral("invalid_speech_wav"));
    }
    // sox at another rate writes the same layout with other values: refused.
    const QString other = dir.filePath(QStringLiteral("sox44.wav"));
    ASSERT_EQ(QProcess::execute(sox, {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"),
                                      QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                                      QStringLiteral("16"), other, QStringLiteral("synth"), QStringLiteral("0.2"),
                                      QStringLiteral("sine"), QStringLiteral("440")}),
              0);
    EXPECT_EQ(failureCode(readAll(other)), QStringLiteral("invalid_speech_wav"));
}

TEST(DonorSpeechCancellation, CancellingRunsEachCallbackOnceInOrder)
{
    DonorSpeechCancellation token;
    QStringList calls;
    token.add([&] { calls.append(QStringLiteral("a")); });
    const auto removed = token.add([&] { calls.append(QStringLiteral("removed")); });
    DonorSpeechCancellation copy = token;
    copy.add([&] { calls.append(QStringLiteral("b")); });
    token.remove(removed);
    EXPECT_FALSE(copy.isCancelled());
    token.cancel();
    token.cancel();
    EXPECT_TRUE(copy.isCancelled());
    EXPECT_EQ(calls, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(token.callbackCount(), 0u);
    EXPECT_EQ(token.add([&] { calls.append(QStringLiteral("late")); }), 0u);
    EXPECT_EQ(calls.last(), QStringLiteral("late"));
}

TEST(DonorSpeechCancellation, CallbackMayRemoveAnotherWhileCancelling)
{
    DonorSpeechCancellation token;
    int runs = 0;
    DonorSpeechCancellation::CallbackId second = 0;
    token.add([&] {
        ++runs;
        token.remove(second);
    });
    second = token.add([&] { ++runs; });
    token.cancel();
    // Both were taken from the set before any ran.
    EXPECT_EQ(runs, 2);
}

TEST(DonorSpeechErrors, TextForms)
{
    EXPECT_EQ(DonorSpeechFailure(QStringLiteral("speech_http_error"), 503).toString(),
              QStringLiteral("DonorSpeechFailure(503): speech_http_error"));
    EXPECT_EQ(DonorSpeechCancelled().toString(), QStringLiteral("DonorSpeechCancelled"));
    // Fire-and-forget work treats it as a quiet cancellation.
    const DonorSpeechCancelled cancelled;
    const std::exception& error = cancelled;
    EXPECT_NE(dynamic_cast<const CancelledError*>(&error), nullptr);
}

TEST(DonorSpeechBytes, CopiesShareOneBufferThatIsWiped)
{
    DonorSpeechBytes bytes = DonorSpeechBytes::withCapacity(4);
    bytes.append("ab");
    bytes.append("cdef");
    EXPECT_EQ(bytes.view(), QByteArrayView("abcdef"));
    const DonorSpeechBytes copy = bytes;
    EXPECT_EQ(copy.view().data(), bytes.view().data());
    const char* raw = bytes.view().data();
    bytes.wipe();
    EXPECT_TRUE(copy.isEmpty());
    // The storage itself holds zeros now, not just a shorter length.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(raw[i], '\0');
    }
}

} // namespace
} // namespace vesk
