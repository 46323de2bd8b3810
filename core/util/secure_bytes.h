#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <memory>

namespace vesk {

class RandomSource;

// A buffer of its own (never shared, unlike QByteArray) that is wiped when
// it goes away. For key material and decrypted values. Copies are explicit
// (`copy`), so a secret never gains a second owner by accident.
class SecureBytes {
public:
    SecureBytes() = default;
    explicit SecureBytes(qsizetype size);
    explicit SecureBytes(QByteArrayView bytes);
    SecureBytes(SecureBytes&& other) noexcept;
    SecureBytes& operator=(SecureBytes&& other) noexcept;
    SecureBytes(const SecureBytes&) = delete;
    SecureBytes& operator=(const SecureBytes&) = delete;
    ~SecureBytes();

    // `size` bytes of the system's secure generator; empty when it fails.
    [[nodiscard]] static SecureBytes random(qsizetype size);
    // `size` bytes drawn from the given source (tests inject a seeded one).
    [[nodiscard]] static SecureBytes random(RandomSource& source, qsizetype size);

    [[nodiscard]] SecureBytes copy() const { return SecureBytes(view()); }

    [[nodiscard]] unsigned char* data() noexcept { return m_data.get(); }
    [[nodiscard]] const unsigned char* data() const noexcept { return m_data.get(); }
    [[nodiscard]] qsizetype size() const noexcept { return m_size; }
    [[nodiscard]] bool isEmpty() const noexcept { return m_size == 0; }
    [[nodiscard]] QByteArrayView view() const noexcept
    {
        return QByteArrayView(reinterpret_cast<const char*>(m_data.get()), m_size);
    }
    // Keeps the first `size` bytes (wiping the rest); never grows.
    void truncate(qsizetype size) noexcept;
    // Overwrites every byte with zeros and releases the buffer.
    void wipe() noexcept;

private:
    std::unique_ptr<unsigned char[]> m_data;
    qsizetype m_size = 0;
};

// Equal length and equal bytes, in time that does not depend on where the
// bytes differ (CRYPTO_memcmp). The lengths themselves are not secret.
[[nodiscard]] bool constantTimeEquals(QByteArrayView a, QByteArrayView b) noexcept;

// Overwrites a QByteArray's bytes with zeros and empties it, for the short
// moments a secret passes through one (a decoded text). A shared array is
// only emptied: its bytes belong to the other holders too.
void wipeBytes(QByteArray& bytes) noexcept;

} // namespace vesk
