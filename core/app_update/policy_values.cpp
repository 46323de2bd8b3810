#include "core/app_update/policy_values.h"

#include "core/json/json_writer.h"

#include <cmath>
#include <limits>

namespace vesk::policy_values {

namespace {

qint64 truncated(double number)
{
    if (!std::isfinite(number)) {
        return 0;
    }
    const double whole = std::trunc(number);
    // Out of range counts as unreadable rather than wrapping.
    if (whole >= 9.2233720368547758e18 || whole < -9.2233720368547758e18) {
        return 0;
    }
    return static_cast<qint64>(whole);
}

qint64 parsed(const QString& text)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

} // namespace

JsonObject map(const JsonValue& value)
{
    return value.isObject() ? value.toObject() : JsonObject();
}

qint64 integer(const JsonValue& value)
{
    if (value.isInt()) {
        return value.toInt();
    }
    if (value.isDouble()) {
        return truncated(value.toDouble());
    }
    return parsed(text(value));
}

qint64 integer(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        return value.toLongLong();
    case QMetaType::Double:
        return truncated(value.toDouble());
    default:
        return parsed(text(value));
    }
}

QString text(const JsonValue& value, const QString& fallback)
{
    QString result;
    if (value.isString()) {
        result = value.toString();
    } else if (!value.isNull()) {
        result = writeJsonString(value);
    }
    result = result.trimmed();
    return result.isEmpty() ? fallback : result;
}

QString text(const QVariant& value, const QString& fallback)
{
    if (!value.isValid() || value.isNull()) {
        return fallback;
    }
    QString result;
    switch (value.typeId()) {
    case QMetaType::Bool:
        result = value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        break;
    case QMetaType::Double:
        result = formatJsonNumber(value.toDouble());
        break;
    default:
        result = value.toString();
        break;
    }
    result = result.trimmed();
    return result.isEmpty() ? fallback : result;
}

} // namespace vesk::policy_values
