#include "core/state/auth/sign_in_answer.h"

#include "core/json/json_writer.h"

#include <array>

namespace vesk {
namespace {

constexpr int kMaxTokenSearchDepth = 6;
constexpr qsizetype kMinTokenLength = 12;

constexpr std::array<QStringView, 5> kTokenKeys{u"token", u"auth_token", u"key", u"access", u"access_token"};
constexpr std::array<QStringView, 6> kNestingKeys{u"auth", u"data", u"result", u"payload", u"session", u"credentials"};

template<std::size_t N>
bool isOneOf(const QString& key, const std::array<QStringView, N>& names)
{
    const QString lower = key.toLower();
    for (const QStringView name : names) {
        if (lower == name) {
            return true;
        }
    }
    return false;
}

std::optional<QString> searchValue(const JsonValue& value, int depth);

std::optional<QString> searchObject(const JsonObject& object, int depth)
{
    if (depth >= kMaxTokenSearchDepth) {
        return std::nullopt;
    }
    for (const JsonObject::Entry& entry : object) {
        if (isOneOf(entry.key, kTokenKeys)) {
            if (std::optional<QString> found = searchValue(entry.value, depth + 1)) {
                return found;
            }
        }
    }
    for (const JsonObject::Entry& entry : object) {
        if (isOneOf(entry.key, kNestingKeys)) {
            if (std::optional<QString> found = searchValue(entry.value, depth + 1)) {
                return found;
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> searchValue(const JsonValue& value, int depth)
{
    if (depth >= kMaxTokenSearchDepth) {
        return std::nullopt;
    }
    if (value.isString()) {
        QString text = value.toString().trimmed();
        if (text.size() >= kMinTokenLength) {
            return text;
        }
        return std::nullopt;
    }
    if (value.isObject()) {
        return searchObject(value.toObject(), depth + 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> authStringValue(const JsonValue& value)
{
    QString text;
    switch (value.type()) {
    case JsonValue::Type::String:
        text = value.toString().trimmed();
        break;
    case JsonValue::Type::Bool:
    case JsonValue::Type::Int:
    case JsonValue::Type::Double:
        text = writeJsonString(value);
        break;
    case JsonValue::Type::Null:
    case JsonValue::Type::Array:
    case JsonValue::Type::Object:
        return std::nullopt;
    }
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> extractAuthTokenFromPayload(const JsonValue& value)
{
    return searchValue(value, 0);
}

std::optional<SignInCredentials> readSignInCredentials(const JsonObject& answer)
{
    const std::optional<QString> access = authStringValue(answer.value(u"access"));
    // The first of these that is present decides, even when it is blank.
    std::optional<QString> explicitToken;
    for (const QStringView key : {QStringView(u"token"), QStringView(u"auth_token"), QStringView(u"key")}) {
        const JsonValue& value = answer.value(key);
        if (!value.isNull()) {
            explicitToken = authStringValue(value);
            break;
        }
    }
    std::optional<QString> token = explicitToken;
    if (!token) {
        token = extractAuthTokenFromPayload(answer);
    }
    if (!token) {
        token = access;
    }
    if (!token || token->isEmpty()) {
        return std::nullopt;
    }
    SignInCredentials credentials;
    credentials.token = *token;
    credentials.authScheme = !explicitToken && access && *token == *access ? QStringLiteral("Bearer")
                                                                           : QStringLiteral("Token");
    credentials.refreshToken = authStringValue(answer.value(u"refresh"));
    credentials.sessionId = authStringValue(answer.value(u"session_id"));
    if (!credentials.sessionId) {
        credentials.sessionId = authStringValue(answer.value(u"session").toObject().value(u"id"));
    }
    return credentials;
}

} // namespace vesk
