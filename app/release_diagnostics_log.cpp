#include "app/release_diagnostics_log.h"

#include "core/json/json_parser.h"
#include "core/json/json_writer.h"

#include <algorithm>

namespace vesk {
namespace {

constexpr qsizetype kMaxStoredLength = 16384;
constexpr qsizetype kMaxEntries = 64;
constexpr qint64 kMaxCount = 100000;
constexpr qint64 kMicrosPerMinute = 60'000'000;

JsonValue entry(const QString& code, const QString& minute, qint64 count)
{
    return JsonValue(JsonObject{
        {QStringLiteral("code"), JsonValue(code)},
        {QStringLiteral("minute"), JsonValue(minute)},
        {QStringLiteral("count"), JsonValue(count)},
    });
}

std::optional<JsonValue> keptEntry(const JsonValue& stored)
{
    if (!stored.isObject()) {
        return std::nullopt;
    }
    const JsonValue& code = stored[u"code"];
    if (!code.isString() || !releaseDiagnosticCodeFromName(code.toString())) {
        return std::nullopt;
    }
    const JsonValue& minute = stored[u"minute"];
    // Any other value is read as its text form ("null" when absent).
    const QString minuteText = minute.isString() ? minute.toString() : writeJsonString(minute);
    const std::optional<Instant> when = Instant::parseIso8601(minuteText);
    if (!when) {
        return std::nullopt;
    }
    const JsonValue& count = stored[u"count"];
    const qint64 kept = count.isInt() ? std::clamp<qint64>(count.toInt(), 1, kMaxCount) : 1;
    return entry(code.toString(), releaseDiagnosticsMinuteText(*when), kept);
}

std::vector<JsonValue> oldEntries(const QString& stored)
{
    std::vector<JsonValue> kept;
    if (stored.size() > kMaxStoredLength) {
        return kept;
    }
    const std::optional<JsonValue> parsed = tryParseJson(stored.toUtf8());
    if (!parsed || !parsed->isArray()) {
        return kept;
    }
    const JsonArray& items = parsed->toArray();
    for (qsizetype i = 0; i < std::min(items.size(), kMaxEntries); ++i) {
        if (std::optional<JsonValue> item = keptEntry(items[i])) {
            kept.push_back(std::move(*item));
        }
    }
    return kept;
}

} // namespace

QString releaseDiagnosticsMinuteText(Instant instant)
{
    // Microseconds cut to milliseconds: "…SS.123456Z" becomes "…SS.123Z".
    QString text = instant.toIso8601Utc();
    text.chop(4);
    text += QLatin1Char('Z');
    return text;
}

QString mergeReleaseDiagnostics(const QString& stored, const QList<ReleaseDiagnosticCount>& snapshot, Instant now)
{
    std::vector<JsonValue> entries = oldEntries(stored);
    const qint64 micros = now.micros();
    const qint64 minuteStart = micros - ((micros % kMicrosPerMinute) + kMicrosPerMinute) % kMicrosPerMinute;
    const QString minute = releaseDiagnosticsMinuteText(Instant::fromMicros(minuteStart));
    for (const ReleaseDiagnosticCount& counted : snapshot) {
        entries.push_back(entry(releaseDiagnosticCodeName(counted.code), minute, counted.count));
    }
    const std::size_t skip = entries.size() > std::size_t(kMaxEntries) ? entries.size() - std::size_t(kMaxEntries) : 0;
    return writeJsonString(JsonValue(JsonArray(std::vector<JsonValue>(entries.begin() + qsizetype(skip), entries.end()))));
}

} // namespace vesk
