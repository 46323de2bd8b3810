#include "core/models/short_ad_text.h"

#include "core/models/json_readers.h"

namespace vesk::shortad {

QString textOf(const JsonValue& value, const QString& fallback)
{
    const QString text = value.isNull() ? QString() : models::textForm(value).trimmed();
    return text.isEmpty() ? fallback : text;
}

std::optional<Instant> dateOf(const JsonValue& value)
{
    const QString text = textOf(value);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return Instant::parseIso8601(text);
}

} // namespace vesk::shortad
