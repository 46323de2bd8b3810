#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <memory>

namespace vesk::secure_store {

// A buffer of its own (never shared, unlike QByteArray) that is wiped when
// it goes away. For key material and decrypted values.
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

private:
    void wipe() noexcept;

    std::unique_ptr<unsigned char[]> m_data;
    qsizetype m_size = 0;
};

} // namespace vesk::secure_store
