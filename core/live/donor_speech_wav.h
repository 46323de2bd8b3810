#pragma once

#include <QByteArrayView>
#include <QtGlobal>

namespace vesk {

// The one WAV layout the service's speech comes in: "RIFF" with the exact
// size, "WAVE", a 16-byte PCM "fmt " chunk (mono, 22,050 Hz, 16 bits) and one
// "data" chunk of even, non-zero size up to 180 s, nothing else. Returns the
// duration in microseconds; throws DonorSpeechFailure "invalid_speech_wav".
[[nodiscard]] qint64 validateDonorSpeechWav(QByteArrayView bytes);

} // namespace vesk
