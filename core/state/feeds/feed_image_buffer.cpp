#include "core/state/feeds/feed_image_buffer.h"

#include <openssl/crypto.h>

namespace vesk {

FeedImageBuffer::FeedImageBuffer(QByteArray bytes, WipeObserver observer)
    : m_bytes(bytes.isDetached() ? std::move(bytes) : QByteArray(bytes.constData(), bytes.size()))
    , m_size(m_bytes.size())
    , m_observer(std::move(observer))
{
}

FeedImageBuffer::~FeedImageBuffer()
{
    wipe();
}

QByteArrayView FeedImageBuffer::view() const noexcept
{
    return m_wiped ? QByteArrayView() : QByteArrayView(m_bytes);
}

QByteArray FeedImageBuffer::copy() const
{
    return m_wiped ? QByteArray() : QByteArray(m_bytes.constData(), m_bytes.size());
}

void FeedImageBuffer::wipe()
{
    if (m_wiped) {
        return;
    }
    m_wiped = true;
    if (!m_bytes.isEmpty()) {
        OPENSSL_cleanse(m_bytes.data(), size_t(m_bytes.size()));
    }
    if (m_observer) {
        m_observer(QByteArrayView(m_bytes));
    }
    m_bytes.clear();
}

void FeedImageBuffer::wipeBytes(QByteArray& bytes)
{
    if (bytes.isEmpty()) {
        return;
    }
    if (bytes.isDetached()) {
        OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
    bytes.clear();
}

} // namespace vesk
