// Cheap checks of a file's first bytes before a conversion.
#pragma once

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

namespace vesk {

// "RIFF" at 0 and "WAVE" at 8.
[[nodiscard]] QCoro::Task<bool> isPcmVoiceRecording(QString file);
// A first Ogg page (version 0) whose first packet starts with "OpusHead".
[[nodiscard]] QCoro::Task<bool> isOpusVoiceFile(QString file);

namespace voice_sniffing {

// Up to count first bytes of the file (fewer when it is shorter; none when it
// cannot be read).
[[nodiscard]] QByteArray voicePrefix(const QString& file, qint64 count);
// False for a negative offset or text that does not fit in bytes.
[[nodiscard]] bool matches(const QByteArray& bytes, qsizetype offset, QLatin1StringView text);
[[nodiscard]] bool isPcmVoicePrefix(const QByteArray& prefix);
[[nodiscard]] bool isOpusVoicePrefix(const QByteArray& prefix);

} // namespace voice_sniffing

} // namespace vesk
