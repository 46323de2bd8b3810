#include "core/state/session_profile.h"

#include "core/api/tolvane_api_exception.h"
#include "core/models/tolvane_user.h"

namespace vesk {

JsonObject extractProfile(const JsonObject& answer)
{
    for (const QStringView key : {u"user", u"profile", u"account"}) {
        if (const JsonValue& value = answer.value(key); value.isObject()) {
            return value.toObject();
        }
    }
    return answer;
}

TolvaneUser validatedSessionProfile(const JsonObject& answer, const QString& knownUserId)
{
    const auto invalid = [] { return TolvaneApiException(0, QStringLiteral("invalid_profile_response")); };
    const JsonObject profile = extractProfile(answer);
    const JsonValue& id = profile.value(u"id");
    const bool idUsable = id.isString() || (id.isInt() && id.toInt() > 0);
    if (!idUsable || !profile.value(u"username").isString()) {
        throw invalid();
    }
    TolvaneUser user = TolvaneUser::fromJson(profile);
    const QString userId = user.id().trimmed();
    if (userId.isEmpty() || userId == u"0" || user.username().trimmed().isEmpty()) {
        throw invalid();
    }
    if (!knownUserId.isEmpty() && user.id() != knownUserId) {
        throw invalid();
    }
    return user;
}

} // namespace vesk
