#pragma once

#include "core/util/secure_bytes.h"

#include <QString>

namespace vesk {

// The 256-bit recovery secret behind a recovery code. Move-only and wiped
// when it goes away; its text form never shows it.
class ChatRecoverySecret {
public:
    static constexpr qsizetype kSize = 32;

    // An empty secret counts as destroyed.
    ChatRecoverySecret() = default;
    explicit ChatRecoverySecret(SecureBytes bytes) noexcept : m_bytes(std::move(bytes)) {}
    ChatRecoverySecret(ChatRecoverySecret&&) noexcept = default;
    ChatRecoverySecret& operator=(ChatRecoverySecret&&) noexcept = default;

    // A copy of the bytes; StateError "recovery secret has been destroyed".
    [[nodiscard]] SecureBytes bytes() const;
    // The recovery code text; FormatError "invalid secret" once destroyed.
    [[nodiscard]] QString formatted() const;
    [[nodiscard]] bool isDestroyed() const noexcept { return m_bytes.isEmpty(); }
    void destroy() noexcept { m_bytes.wipe(); }
    // Always "ChatRecoverySecret(**redacted**)".
    [[nodiscard]] QString toString() const;

private:
    SecureBytes m_bytes;
};

} // namespace vesk
