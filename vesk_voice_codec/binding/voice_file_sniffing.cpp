#include "vesk_voice_codec/binding/voice_file_sniffing.h"

#include <QFile>

namespace vesk {

namespace voice_sniffing {

namespace {

constexpr qint64 kPcmPrefixBytes = 12;
// The first page's 27-byte header, up to 255 lacing values and "OpusHead".
constexpr qint64 kOpusPrefixBytes = 301;
constexpr qsizetype kOggHeaderBytes = 27;

} // namespace

QByteArray voicePrefix(const QString& file, qint64 count)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    return in.read(count);
}

bool matches(const QByteArray& bytes, qsizetype offset, QLatin1StringView text)
{
    if (offset < 0 || offset > bytes.size() || bytes.size() - offset < text.size()) {
        return false;
    }
    return QByteArrayView(bytes).sliced(offset, text.size()) == QByteArrayView(text.data(), text.size());
}

bool isPcmVoicePrefix(const QByteArray& prefix)
{
    return matches(prefix, 0, QLatin1StringView("RIFF")) && matches(prefix, 8, QLatin1StringView("WAVE"));
}

bool isOpusVoicePrefix(const QByteArray& prefix)
{
    if (!matches(prefix, 0, QLatin1StringView("OggS")) || prefix.size() < kOggHeaderBytes || prefix.at(4) != 0) {
        return false;
    }
    const auto segments = static_cast<quint8>(prefix.at(26));
    return matches(prefix, kOggHeaderBytes + segments, QLatin1StringView("OpusHead"));
}

} // namespace voice_sniffing

QCoro::Task<bool> isPcmVoiceRecording(QString file)
{
    co_return voice_sniffing::isPcmVoicePrefix(voice_sniffing::voicePrefix(file, voice_sniffing::kPcmPrefixBytes));
}

QCoro::Task<bool> isOpusVoiceFile(QString file)
{
    co_return voice_sniffing::isOpusVoicePrefix(voice_sniffing::voicePrefix(file, voice_sniffing::kOpusPrefixBytes));
}

} // namespace vesk
