#include "core/live/donor_speech_wav.h"

#include "core/live/donor_speech_errors.h"

namespace vesk {

namespace {

constexpr qsizetype kMinBytes = 44;
constexpr qsizetype kMaxBytes = 8'388'608;
constexpr quint32 kMaxDataBytes = 7'938'000;
constexpr qint64 kBytesPerSecond = 44'100;

quint32 readU32(QByteArrayView bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data() + at);
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}

quint16 readU16(QByteArrayView bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.data() + at);
    return quint16(p[0] | (p[1] << 8));
}

[[noreturn]] void reject()
{
    throw DonorSpeechFailure(QStringLiteral("invalid_speech_wav"));
}

bool canonicalFormat(QByteArrayView bytes, qsizetype body)
{
    return readU16(bytes, body) == 1 && readU16(bytes, body + 2) == 1 && readU32(bytes, body + 4) == 22'050
        && readU32(bytes, body + 8) == 44'100 && readU16(bytes, body + 12) == 2 && readU16(bytes, body + 14) == 16;
}

} // namespace

qint64 validateDonorSpeechWav(QByteArrayView bytes)
{
    const qsizetype length = bytes.size();
    if (length < kMinBytes || length > kMaxBytes) {
        reject();
    }
    if (bytes.first(4) != "RIFF" || bytes.sliced(8, 4) != "WAVE" || readU32(bytes, 4) != quint32(length - 8)) {
        reject();
    }
    qsizetype at = 12;
    int chunks = 0;
    bool sawData = false;
    qint64 dataBytes = 0;
    for (;;) {
        if (length - at < 8) {
            if (at == length && sawData) {
                return dataBytes * 1'000'000 / kBytesPerSecond;
            }
            reject();
        }
        const QByteArrayView id = bytes.sliced(at, 4);
        const quint32 size = readU32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (qint64(size) > length - body) {
            reject();
        }
        if (id == "fmt ") {
            if (chunks != 0 || size != 16 || !canonicalFormat(bytes, body)) {
                reject();
            }
        } else if (id == "data") {
            if (chunks == 0 || sawData || size == 0 || size % 2 != 0 || size > kMaxDataBytes) {
                reject();
            }
            sawData = true;
            dataBytes = size;
        } else {
            reject();
        }
        ++chunks;
        at = body + qsizetype(size) + qsizetype(size % 2);
    }
}

} // namespace vesk
