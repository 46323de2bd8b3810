#include "presented_notifications.h"

#include "core/json/json_parser.h"
#include "core/json/json_value.h"
#include "core/json/json_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace vesk {

namespace {

bool keptAsIs(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
        || c == '.' || c == '!' || c == '~' || c == '*' || c == '\'' || c == '(' || c == ')';
}

std::optional<qint64> truncatedInteger(const JsonValue& value)
{
    if (value.isInt()) {
        return value.toInt();
    }
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = std::trunc(value.toDouble());
    // Out of range or not finite: not a time we could have written.
    if (!std::isfinite(number) || number < -9.2e18 || number > 9.2e18) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

} // namespace

QString encodeUriComponent(const QString& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        if (keptAsIs(c)) {
            out.append(QLatin1Char(c));
        } else {
            const auto byte = static_cast<unsigned char>(c);
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(kHex[byte >> 4]));
            out.append(QLatin1Char(kHex[byte & 0x0F]));
        }
    }
    return out;
}

QString presentedNotificationsKey(const QString& accountId)
{
    return QStringLiteral("notification_presented_v1.") + encodeUriComponent(accountId);
}

QString encodePresentedNotifications(const PresentedNotifications& record)
{
    // Sorted by identifier so the stored text does not depend on hash order.
    QStringList keys = record.ids.keys();
    keys.sort();
    JsonObject ids;
    for (const QString& key : keys) {
        ids.insert(key, JsonValue(record.ids.value(key)));
    }
    JsonObject root;
    root.insert(QStringLiteral("cutoff"), JsonValue(record.cutoff));
    root.insert(QStringLiteral("ids"), JsonValue(std::move(ids)));
    return writeJsonString(JsonValue(std::move(root)));
}

std::optional<PresentedNotifications> decodePresentedNotifications(const QString& text)
{
    const auto parsed = tryParseJson(text.toUtf8());
    if (!parsed || !parsed->isObject()) {
        return std::nullopt;
    }
    const JsonObject& root = parsed->toObject();
    const auto cutoff = truncatedInteger(root[u"cutoff"]);
    const JsonValue& ids = root[u"ids"];
    if (!cutoff || !ids.isObject()) {
        return std::nullopt;
    }
    PresentedNotifications record;
    record.cutoff = *cutoff;
    for (const auto& entry : ids.toObject()) {
        const auto time = truncatedInteger(entry.value);
        if (!time) {
            return std::nullopt;
        }
        record.ids.insert(entry.key, *time);
    }
    return record;
}

std::optional<PresentedNotifications> withPresentedNotification(const PresentedNotifications& record, const QString& id,
                                                                qint64 createdMillis, qsizetype capacity)
{
    if (record.ids.contains(id) || createdMillis <= record.cutoff) {
        return std::nullopt;
    }
    PresentedNotifications next = record;
    next.ids.insert(id, createdMillis);
    if (next.ids.size() > capacity) {
        std::vector<std::pair<qint64, QString>> byTime;
        byTime.reserve(static_cast<std::size_t>(next.ids.size()));
        for (auto it = next.ids.cbegin(); it != next.ids.cend(); ++it) {
            byTime.emplace_back(it.value(), it.key());
        }
        std::sort(byTime.begin(), byTime.end());
        const auto surplus = static_cast<std::size_t>(next.ids.size() - capacity);
        qint64 latestRemoved = std::numeric_limits<qint64>::min();
        for (std::size_t i = 0; i < surplus; ++i) {
            next.ids.remove(byTime[i].second);
            latestRemoved = std::max(latestRemoved, byTime[i].first);
        }
        next.cutoff = std::max(next.cutoff, latestRemoved);
    }
    return next;
}

} // namespace vesk
