#pragma once

#include <QByteArray>
#include <QStringView>

#include <cstddef>
#include <memory>

namespace vesk {

// Bytes of a secret in a buffer of their own (never shared with a Qt
// container), wiped with OPENSSL_cleanse when the object goes.
class SecretBytes {
public:
    SecretBytes() = default;
    explicit SecretBytes(std::size_t size);
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;
    ~SecretBytes();

    // The UTF-8 of `text`, written straight into the buffer.
    [[nodiscard]] static SecretBytes utf8Of(QStringView text);

    [[nodiscard]] unsigned char* data() noexcept { return m_data.get(); }
    [[nodiscard]] const unsigned char* data() const noexcept { return m_data.get(); }
    [[nodiscard]] std::size_t size() const noexcept { return m_size; }
    [[nodiscard]] bool isEmpty() const noexcept { return m_size == 0; }

    // Base64 with padding; the text is not secret where it is stored anyway.
    [[nodiscard]] QString toBase64() const;

private:
    void wipe() noexcept;

    std::unique_ptr<unsigned char[]> m_data;
    std::size_t m_size = 0;
    // All of the allocation is wiped, also past a shortened size.
    std::size_t m_capacity = 0;
};

} // namespace vesk
