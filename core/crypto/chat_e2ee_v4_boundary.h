#pragma once

#include <QString>

#include <functional>

namespace vesk {

// The account one public operation of the encryption service works for,
// captured by the caller before its first wait and checked after each one.
struct ChatE2EEV4Boundary {
    qint64 userId = 0;
    // Trimmed by the caller.
    QString sessionId;
    // True while the captured account is still the signed-in one.
    std::function<bool()> isCurrent;

    // A positive user id, a session id that is not blank, and isCurrent
    // answering true.
    [[nodiscard]] bool holds() const;
    // Throws ChatE2EEV4Exception "stale_auth_context" unless it holds.
    void check() const;
};

} // namespace vesk
