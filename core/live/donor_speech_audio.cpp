#include "core/live/donor_speech_audio.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

namespace vesk {

struct DonorSpeechBytes::Buffer {
    explicit Buffer(qsizetype wanted)
        : data(std::make_unique<char[]>(std::size_t(std::max<qsizetype>(wanted, 1)))),
          capacity(std::max<qsizetype>(wanted, 1))
    {
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer() { clear(); }

    void clear() noexcept
    {
        OPENSSL_cleanse(data.get(), std::size_t(capacity));
        size = 0;
    }

    std::unique_ptr<char[]> data;
    qsizetype capacity;
    qsizetype size = 0;
};

DonorSpeechBytes DonorSpeechBytes::withCapacity(qsizetype capacity)
{
    DonorSpeechBytes bytes;
    bytes.m_buffer = std::make_shared<Buffer>(capacity);
    return bytes;
}

qsizetype DonorSpeechBytes::size() const noexcept
{
    return m_buffer ? m_buffer->size : 0;
}

QByteArrayView DonorSpeechBytes::view() const noexcept
{
    return m_buffer ? QByteArrayView(m_buffer->data.get(), m_buffer->size) : QByteArrayView();
}

void DonorSpeechBytes::append(QByteArrayView bytes)
{
    if (bytes.isEmpty()) {
        return;
    }
    if (!m_buffer) {
        m_buffer = std::make_shared<Buffer>(bytes.size());
    }
    Buffer& buffer = *m_buffer;
    if (buffer.size + bytes.size() > buffer.capacity) {
        const qsizetype capacity = std::max(buffer.capacity * 2, buffer.size + bytes.size());
        auto grown = std::make_unique<char[]>(std::size_t(capacity));
        std::memcpy(grown.get(), buffer.data.get(), std::size_t(buffer.size));
        OPENSSL_cleanse(buffer.data.get(), std::size_t(buffer.capacity));
        buffer.data = std::move(grown);
        buffer.capacity = capacity;
    }
    std::memcpy(buffer.data.get() + buffer.size, bytes.data(), std::size_t(bytes.size()));
    buffer.size += bytes.size();
}

void DonorSpeechBytes::wipe() noexcept
{
    if (m_buffer) {
        m_buffer->clear();
    }
}

} // namespace vesk
