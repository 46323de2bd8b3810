#pragma once

#include "core/util/async/cancellation_token.h"
#include "core/util/errors.h"

#include <QString>

namespace vesk {

// Ends a donor speech run that was cancelled or is no longer the current
// one. It is a CancelledError, so fire-and-forget work drops it quietly.
class DonorSpeechCancelled : public CancelledError {
public:
    DonorSpeechCancelled();
    [[nodiscard]] QString toString() const override;
};

// A donor speech run failed: the code ("speech_http_error",
// "invalid_speech_wav", ...) and the HTTP status for "speech_http_error",
// else 0.
class DonorSpeechFailure : public VeskError {
public:
    explicit DonorSpeechFailure(QString code, int status = 0);

    [[nodiscard]] const QString& code() const noexcept { return message(); }
    [[nodiscard]] int status() const noexcept { return m_status; }
    // "DonorSpeechFailure(<status>): <code>"
    [[nodiscard]] QString toString() const override;

private:
    int m_status;
};

} // namespace vesk
