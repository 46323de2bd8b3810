#pragma once

#include "core/util/errors.h"

#include <QString>

namespace vesk {

// A wait that ran past its limit. The text form names the limit as
// H:MM:SS.ffffff ("TimeoutException after 0:00:03.000000: message"), and
// the user-facing mapper recognises time-outs by its "timeout".
class TimeoutError : public VeskError {
public:
    TimeoutError(QString message, qint64 durationMicros);

    [[nodiscard]] qint64 durationMicros() const noexcept { return m_durationMicros; }
    [[nodiscard]] QString toString() const override;

private:
    qint64 m_durationMicros;
};

// "H:MM:SS.ffffff", with a leading "-" for negative durations.
[[nodiscard]] QString formatDurationMicros(qint64 micros);

} // namespace vesk
