#include "core/state/content/content_payload.h"

#include "core/api/json_text_form.h"
#include "core/state/state_json.h"

namespace vesk {

namespace {

// The first key whose value is there and not null.
const JsonValue* firstPresent(const JsonObject& object, std::initializer_list<QStringView> keys)
{
    for (const QStringView key : keys) {
        const JsonValue* value = object.find(key);
        if (value && !value->isNull()) {
            return value;
        }
    }
    return nullptr;
}

constexpr QStringView kNonPublicLevels[] = {u"private", u"hidden",      u"draft",      u"deleted", u"paid",
                                             u"subscribers", u"supporters", u"club", u"members", u"locked"};

} // namespace

JsonObject unwrapPost(const JsonObject& payload)
{
    const JsonValue& post = payload.value(u"post");
    return post.isObject() ? post.toObject() : payload;
}

JsonObject unwrapShort(const JsonObject& payload)
{
    const JsonValue* clip = firstPresent(payload, {u"short", u"clip", u"video"});
    return clip && clip->isObject() ? clip->toObject() : payload;
}

JsonObject contentPayload(const JsonObject& payload)
{
    const JsonValue& post = payload.value(u"post");
    if (post.isObject()) {
        return post.toObject();
    }
    return unwrapShort(payload);
}

QString payloadText(const JsonValue& value)
{
    const QString text = jsonTextForm(value).trimmed();
    return text.isEmpty() ? QStringLiteral("public") : text;
}

bool isPublicContentPayload(const JsonObject& payload)
{
    const JsonObject content = contentPayload(payload);
    const JsonObject viewer = state::map(content.value(u"viewer"));
    const JsonValue* lock = firstPresent(content, {u"is_locked", u"locked"});
    if (!lock) {
        lock = firstPresent(viewer, {u"is_locked"});
    }
    if (lock && state::payloadBool(*lock, false)) {
        return false;
    }
    if (const JsonValue* canView = viewer.find(u"can_view"); canView && !state::payloadBool(*canView, true)) {
        return false;
    }
    const JsonValue* level = firstPresent(content, {u"access_level", u"access_mode", u"audience", u"visibility"});
    const QString access = payloadText(level ? *level : JsonValue()).toLower();
    for (const QStringView closed : kNonPublicLevels) {
        if (access == closed) {
            return false;
        }
    }
    return true;
}

JsonObject withRecommendationEnvelope(const JsonObject& item, const JsonObject& page, const QString& surface)
{
    JsonObject recommendation = state::map(item.value(u"recommendation"));
    QString requestId;
    if (const JsonValue* found = firstPresent(recommendation, {u"request_id"})) {
        requestId = jsonTextForm(*found).trimmed();
    } else if ((found = firstPresent(item, {u"recommendation_request_id"}))) {
        requestId = jsonTextForm(*found).trimmed();
    } else if ((found = firstPresent(page, {u"recommendation_request_id"}))) {
        requestId = jsonTextForm(*found).trimmed();
    }
    const JsonValue* policy = firstPresent(recommendation, {u"policy_version"});
    if (!policy) {
        policy = firstPresent(item, {u"recommendation_policy_version"});
    }
    if (!policy) {
        policy = firstPresent(page, {u"policy_version"});
    }
    const JsonValue policyVersion = policy ? *policy : JsonValue();

    JsonObject envelope = item;
    if (!requestId.isEmpty()) {
        recommendation.insert(QStringLiteral("request_id"), requestId);
        envelope.insert(QStringLiteral("recommendation_request_id"), requestId);
    }
    if (policy) {
        recommendation.insert(QStringLiteral("policy_version"), policyVersion);
        envelope.insert(QStringLiteral("recommendation_policy_version"), policyVersion);
    }
    recommendation.insert(QStringLiteral("surface"), surface);
    envelope.insert(QStringLiteral("recommendation"), recommendation);
    envelope.insert(QStringLiteral("recommendation_surface"), surface);
    return envelope;
}

QStringList stateStringList(const JsonValue& value)
{
    QStringList texts;
    if (!value.isArray()) {
        return texts;
    }
    for (const JsonValue& element : value.toArray()) {
        QString text = jsonTextForm(element).trimmed();
        if (!text.isEmpty()) {
            texts.append(std::move(text));
        }
    }
    return texts;
}

QList<JsonObject> firstPresentList(const JsonObject& answer, std::initializer_list<QStringView> keys)
{
    for (const QStringView key : keys) {
        const JsonValue& value = answer.value(key);
        if (!value.isNull()) {
            return state::list(value);
        }
    }
    return {};
}

} // namespace vesk
