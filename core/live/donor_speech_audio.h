#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <memory>

namespace vesk {

// Speech bytes in one private buffer that is overwritten with zeros when the
// last holder lets go (or on wipe()). Copies share the buffer; nothing here
// makes a second copy of the bytes, unlike an implicitly shared QByteArray.
class DonorSpeechBytes {
public:
    DonorSpeechBytes() = default;
    // An empty buffer that can take `capacity` bytes without moving them.
    [[nodiscard]] static DonorSpeechBytes withCapacity(qsizetype capacity);

    [[nodiscard]] qsizetype size() const noexcept;
    [[nodiscard]] bool isEmpty() const noexcept { return size() == 0; }
    [[nodiscard]] QByteArrayView view() const noexcept;

    // Grows into a new buffer when full; the old one is wiped first.
    void append(QByteArrayView bytes);
    // Zeros every byte of the buffer and empties it, for every holder.
    void wipe() noexcept;

private:
    struct Buffer;
    std::shared_ptr<Buffer> m_buffer;
};

// A donor's speech as the service synthesised it: the validated WAV bytes
// and the playback volume (1 to 100).
struct DonorSpeechAudio {
    DonorSpeechBytes bytes;
    int volume = 0;
};

} // namespace vesk
