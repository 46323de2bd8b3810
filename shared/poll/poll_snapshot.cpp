#include "shared/poll/poll_snapshot.h"

#include "core/models/json_readers.h"
#include "core/util/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vesk {
namespace {

bool numbersMatch(const JsonValue& a, const JsonValue& b) noexcept
{
    if (a.isInt() && b.isInt()) {
        return a.toInt() == b.toInt();
    }
    if (a.isDouble() && b.isDouble()) {
        return a.toDouble() == b.toDouble();
    }
    const qint64 whole = a.isInt() ? a.toInt() : b.toInt();
    const double real = a.isDouble() ? a.toDouble() : b.toDouble();
    // Equal only when the real is that very integer.
    return std::trunc(real) == real && truncatedInt64(real) == whole;
}

} // namespace

qint64 pollInt(const JsonValue& value) noexcept
{
    switch (value.type()) {
    case JsonValue::Type::Int:
        return value.toInt();
    case JsonValue::Type::Double: {
        // Beyond 64 bits the integer part saturates; NaN reads as 0.
        const double real = value.toDouble();
        const qint64 saturated = real > 0 ? std::numeric_limits<qint64>::max()
            : real < 0                    ? std::numeric_limits<qint64>::min()
                                          : 0;
        return truncatedInt64(real).value_or(saturated);
    }
    case JsonValue::Type::String:
        return parseIntegerText(value.toString()).value_or(0);
    case JsonValue::Type::Null:
    case JsonValue::Type::Bool:
    case JsonValue::Type::Array:
    case JsonValue::Type::Object:
        break;
    }
    return 0;
}

QList<JsonObject> pollOptions(const JsonObject& snapshot)
{
    QList<JsonObject> options;
    for (const JsonValue& entry : snapshot.value(u"options").toArray()) {
        if (entry.isObject()) {
            options.append(entry.toObject());
        }
    }
    return options;
}

bool pollSnapshotsMatch(const JsonObject& a, const JsonObject& b)
{
    // The same shared entries: nothing to walk.
    if (a.size() != b.size()) {
        return false;
    }
    if (a.begin() == b.begin()) {
        return true;
    }
    for (const JsonObject::Entry& entry : a) {
        const JsonValue* other = b.find(entry.key);
        if (other == nullptr || !pollSnapshotsMatch(entry.value, *other)) {
            return false;
        }
    }
    return true;
}

bool pollSnapshotsMatch(const JsonValue& a, const JsonValue& b)
{
    if (a.isObject() && b.isObject()) {
        return pollSnapshotsMatch(a.toObject(), b.toObject());
    }
    if (a.isArray() && b.isArray()) {
        const JsonArray& left = a.toArray();
        const JsonArray& right = b.toArray();
        if (left.size() != right.size()) {
            return false;
        }
        if (left.begin() == right.begin()) {
            return true;
        }
        return std::equal(left.begin(), left.end(), right.begin(),
                          [](const JsonValue& x, const JsonValue& y) { return pollSnapshotsMatch(x, y); });
    }
    if (a.isNumber() && b.isNumber()) {
        return numbersMatch(a, b);
    }
    return a == b;
}

QString pollIdText(const JsonObject& snapshot)
{
    return models::str(snapshot.value(u"id"));
}

QString pollVotesText(qint64 total)
{
    // Remainders of the mathematical modulo: never negative.
    const qint64 mod10 = (total % 10 + 10) % 10;
    const qint64 mod100 = (total % 100 + 100) % 100;
    QString word = QStringLiteral("голосов");
    if (mod100 < 11 || mod100 > 14) {
        if (mod10 == 1) {
            word = QStringLiteral("голос");
        } else if (mod10 >= 2 && mod10 <= 4) {
            word = QStringLiteral("голоса");
        }
    }
    return QString::number(total) + u' ' + word;
}

double pollShare(qint64 votes, qint64 total) noexcept
{
    if (total <= 0) {
        return 0;
    }
    return std::clamp(static_cast<double>(votes) / static_cast<double>(total), 0.0, 1.0);
}

} // namespace vesk
