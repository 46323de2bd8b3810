#include "core/state/session_identity.h"

#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/models/tolvane_user.h"

namespace vesk {

QString sessionIdentityDocument(const QString& binding, const TolvaneUser& user)
{
    const JsonObject fields{
        {QStringLiteral("id"), JsonValue(user.id())},
        {QStringLiteral("name"), JsonValue(user.displayName())},
        {QStringLiteral("username"), JsonValue(user.username())},
        {QStringLiteral("avatar_url"), JsonValue(user.avatarUrl())},
        {QStringLiteral("is_active"), JsonValue(user.isActive())},
        {QStringLiteral("is_creator"), JsonValue(user.isCreator())},
        {QStringLiteral("is_verified"), JsonValue(user.isVerified())},
    };
    const JsonObject document{
        {QStringLiteral("binding"), JsonValue(binding)},
        {QStringLiteral("user"), JsonValue(fields)},
    };
    return writeJsonString(JsonValue(document));
}

std::optional<TolvaneUser> sessionIdentityUser(const QString& document, const QString& binding)
{
    const std::optional<JsonValue> parsed = tryParseJson(document.toUtf8());
    if (!parsed || !parsed->isObject()) {
        return std::nullopt;
    }
    const JsonValue& stored = parsed->toObject().value(u"binding");
    if (!stored.isString() || stored.toString() != binding) {
        return std::nullopt;
    }
    TolvaneUser user = TolvaneUser::fromJson(parsed->toObject().value(u"user").toObject());
    const QString id = user.id().trimmed();
    if (id.isEmpty() || id == u"0" || user.username().trimmed().isEmpty()) {
        return std::nullopt;
    }
    return user;
}

} // namespace vesk
