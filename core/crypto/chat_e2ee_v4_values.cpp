#include "core/crypto/chat_e2ee_v4_values.h"

#include "core/api/manifest/base64url.h"
#include "core/crypto/crypto_json_fields.h"
#include "core/util/instant.h"

namespace vesk::e2ee {

QByteArray b64decode(const JsonValue& value)
{
    return b64decodeStrict(fieldText(value));
}

JsonObject map(const JsonValue& value)
{
    return value.isObject() ? value.toObject() : JsonObject();
}

std::optional<QDateTime> date(const JsonValue& value)
{
    const QString text = fieldText(value).trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<Instant> moment = Instant::parseIso8601(text);
    if (!moment) {
        return std::nullopt;
    }
    return moment->toLocalDateTime();
}

} // namespace vesk::e2ee
