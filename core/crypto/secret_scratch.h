#pragma once

// What the encryption layer's sources share while secrets pass through
// ordinary buffers on their way in or out (decoded texts, JSON records).

#include "core/util/secure_bytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vesk::crypto_detail {

// FormatError with one of the formats' fixed messages.
[[noreturn]] void throwFormatError(const char* message);

// b64 of a secret, read in place: no second copy of it on the way.
[[nodiscard]] QString b64OfSecret(const SecureBytes& bytes);

[[nodiscard]] bool isAllZero(QByteArrayView bytes) noexcept;

// Overwrites a text that held a secret, once whoever needed it took its
// copy: it is detached first, so only this holder's buffer is cleared and a
// value another holder shares stays intact.
void wipeText(QString& text) noexcept;

// Wipe a decoded secret or a record's text however the step ends.
struct WipedOnExit {
    QByteArray& bytes;
    ~WipedOnExit() { wipeBytes(bytes); }
};
struct WipedTextOnExit {
    QString& text;
    ~WipedTextOnExit() { wipeText(text); }
};
// Destroy a key set or key pair read for one operation however it ends.
template <typename Keys>
struct DestroyedOnExit {
    Keys& keys;
    ~DestroyedOnExit() { keys.destroy(); }
};

} // namespace vesk::crypto_detail
