#include "core/util/async/timeout_error.h"

namespace vesk {

TimeoutError::TimeoutError(QString message, qint64 durationMicros)
    : VeskError(std::move(message)), m_durationMicros(durationMicros)
{}

QString TimeoutError::toString() const
{
    QString text = QStringLiteral("TimeoutException after ") + formatDurationMicros(m_durationMicros);
    if (!message().isEmpty()) {
        text += QStringLiteral(": ") + message();
    }
    return text;
}

QString formatDurationMicros(qint64 micros)
{
    // Unsigned, so the most negative value has a magnitude too.
    const quint64 magnitude = micros < 0 ? quint64(0) - quint64(micros) : quint64(micros);
    const quint64 fraction = magnitude % 1'000'000;
    const quint64 totalSeconds = magnitude / 1'000'000;
    const quint64 seconds = totalSeconds % 60;
    const quint64 minutes = totalSeconds / 60 % 60;
    const quint64 hours = totalSeconds / 3600;
    return QStringLiteral("%1%2:%3:%4.%5")
        .arg(micros < 0 ? QStringLiteral("-") : QString())
        .arg(hours)
        .arg(minutes, 2, 10, QLatin1Char('0'))
        .arg(seconds, 2, 10, QLatin1Char('0'))
        .arg(fraction, 6, 10, QLatin1Char('0'));
}

} // namespace vesk
