#include "core/formatters/count_formatters.h"

#include <cmath>

namespace vesk::formatters {

namespace {

// x to one decimal, halves away from zero, "," as the separator, no
// decimal part when it rounds to a whole number.
[[nodiscard]] QString oneDecimal(double x)
{
    const double r = std::round(x * 10);
    const double w = std::trunc(r / 10);
    if (std::fabs(r / 10 - w) < 1e-9) {
        return QString::number(static_cast<qint64>(w));
    }
    const auto tenths = static_cast<qint64>(r);
    return QString::number(tenths / 10) + u',' + QString::number(std::llabs(tenths % 10));
}

} // namespace

QString compactCount(qint64 count)
{
    // Unsigned, so that the magnitude of the int64 minimum does not overflow.
    const quint64 magnitude = count < 0 ? 0 - static_cast<quint64>(count) : static_cast<quint64>(count);
    const QString sign = count < 0 ? QStringLiteral("-") : QString();
    if (magnitude < 1000) {
        return sign + QString::number(magnitude);
    }
    const auto m = static_cast<double>(magnitude);
    if (magnitude < 1'000'000) {
        return sign + oneDecimal(m / 1000) + QStringLiteral("К");
    }
    if (magnitude > 999'999'999) {
        return sign + oneDecimal(m / 1'000'000'000) + QStringLiteral("Б");
    }
    return sign + oneDecimal(m / 1'000'000) + QStringLiteral("М");
}

QString followerCountLabel(qint64 count)
{
    const qint64 mod100 = ((count % 100) + 100) % 100;
    const qint64 mod10 = ((count % 10) + 10) % 10;
    QString word;
    if (count > 999 || (mod100 >= 11 && mod100 <= 14)) {
        word = QStringLiteral("подписчиков");
    } else if (mod10 == 1) {
        word = QStringLiteral("подписчик");
    } else if (mod10 >= 2 && mod10 <= 4) {
        word = QStringLiteral("подписчика");
    } else {
        word = QStringLiteral("подписчиков");
    }
    return compactCount(count) + u' ' + word;
}

} // namespace vesk::formatters
