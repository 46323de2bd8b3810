#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>

namespace vesk {

// The encoded bytes of one feed image, owned by exactly one buffer that is
// never shared with a QByteArray elsewhere (a shared copy would survive the
// wipe). Readers get deep copies; the bytes are overwritten with zeros when
// the image is dropped and at the latest when the buffer goes.
class FeedImageBuffer {
public:
    // Sees the buffer's memory right after each wipe (tests prove the zeros).
    using WipeObserver = std::function<void(QByteArrayView wiped)>;

    // Takes the bytes; a shared input is copied into memory of its own.
    explicit FeedImageBuffer(QByteArray bytes, WipeObserver observer = {});
    ~FeedImageBuffer();

    FeedImageBuffer(const FeedImageBuffer&) = delete;
    FeedImageBuffer& operator=(const FeedImageBuffer&) = delete;

    [[nodiscard]] qsizetype size() const noexcept { return m_size; }
    [[nodiscard]] bool isWiped() const noexcept { return m_wiped; }
    // The bytes in place (for decoding); empty once wiped.
    [[nodiscard]] QByteArrayView view() const noexcept;
    // A copy in new memory that the caller owns.
    [[nodiscard]] QByteArray copy() const;
    void wipe();

    // Overwrites a byte array's own memory (detached first) with zeros.
    static void wipeBytes(QByteArray& bytes);

private:
    QByteArray m_bytes;
    qsizetype m_size = 0;
    bool m_wiped = false;
    WipeObserver m_observer;
};

} // namespace vesk
