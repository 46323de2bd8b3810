#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace vesk {

// Binding of the voice codec library. The library is opened by its absolute
// path in the program's folder (never a bare name the loader would search
// for), kept loaded for the process's life, and called on a worker thread.
class VeskVoiceCodec {
public:
    static constexpr qint32 kLibraryVersion = 67073;
    static constexpr qint32 kVoiceBitrate = 32000;

    // programFolder must be absolute; a relative one makes the library unavailable.
    explicit VeskVoiceCodec(QString programFolder = defaultProgramFolder());

    [[nodiscard]] static QString defaultProgramFolder();
    [[nodiscard]] QString libraryPath() const;

    // Loads the library and checks its version; any failure answers false.
    [[nodiscard]] bool available() const;

    // WAV -> Ogg Opus at 32 kbit/s; endMs absent = to the end of the input.
    // Fails with VoiceCodecException for a non-zero status.
    [[nodiscard]] QCoro::Task<void> encode(QString input, QString output, std::optional<qint64> endMs,
                                           qint64 startMs) const;
    // Ogg Opus -> WAV at 48 kHz.
    [[nodiscard]] QCoro::Task<void> decode(QString input, QString output) const;

private:
    QString m_folder;
};

} // namespace vesk
