#include "core/community/community_readers.h"

#include "core/models/json_readers.h"
#include "core/util/number_text.h"
#include "core/util/white_space.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vesk::community {

namespace {

[[nodiscard]] QString textFormOrEmpty(const JsonValue& value)
{
    return value.isNull() ? QString() : models::textForm(value);
}

} // namespace

const QStringList& communityPermissionNames()
{
    static const QStringList names = {
        QStringLiteral("view_community"),     QStringLiteral("view_channel"),   QStringLiteral("read_history"),
        QStringLiteral("send_messages"),      QStringLiteral("send_media"),     QStringLiteral("send_links"),
        QStringLiteral("add_reactions"),      QStringLiteral("create_topics"),  QStringLiteral("connect_voice"),
        QStringLiteral("speak_voice"),        QStringLiteral("use_camera"),     QStringLiteral("share_screen"),
        QStringLiteral("start_calls"),        QStringLiteral("end_calls"),      QStringLiteral("mute_members"),
        QStringLiteral("disconnect_members"), QStringLiteral("manage_messages"), QStringLiteral("manage_members"),
        QStringLiteral("manage_channels"),    QStringLiteral("manage_roles"),   QStringLiteral("mention_roles"),
        QStringLiteral("view_audit_log"),
    };
    return names;
}

bool isCommunityPermissionName(QStringView name)
{
    static const QSet<QString> names(communityPermissionNames().begin(), communityPermissionNames().end());
    return names.contains(name.toString());
}

QString communityText(const JsonValue& value, qsizetype maxLength, const QString& fallback)
{
    QString result = collapseToLine(value.isNull() ? fallback : models::textForm(value));
    if (result.isEmpty()) {
        return fallback;
    }
    if (maxLength >= 0 && result.size() > maxLength) {
        result = trimWhiteSpace(QStringView(result).left(maxLength));
    }
    return result;
}

qint64 communityInt(const JsonValue& value, qint64 fallback) noexcept
{
    if (value.isInt()) {
        return value.toInt();
    }
    if (value.isDouble()) {
        return truncatedInt64(value.toDouble()).value_or(fallback);
    }
    return parseIntegerText(trimmedView(textFormOrEmpty(value))).value_or(fallback);
}

bool communityBool(const JsonValue& value, bool fallback)
{
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isNull()) {
        return fallback;
    }
    const QString text = trimmedView(models::textForm(value)).toString().toLower();
    if (text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes")
        || text == QLatin1String("on")) {
        return true;
    }
    if (text == QLatin1String("0") || text == QLatin1String("false") || text == QLatin1String("no")
        || text == QLatin1String("off")) {
        return false;
    }
    return fallback;
}

quint32 communityColor(const JsonValue& value) noexcept
{
    const qint64 color = communityInt(value, kDefaultCommunityColor);
    if (color < 0 || color > 0xFFFFFFFFLL) {
        return kDefaultCommunityColor;
    }
    return static_cast<quint32>(color);
}

const JsonObject& communityMap(const JsonValue& value) noexcept
{
    return value.toObject();
}

JsonArray communityList(const JsonValue& value)
{
    return value.isArray() ? value.toArray() : JsonArray();
}

bool communityWireId(QStringView text)
{
    if (text.isEmpty()) {
        return false;
    }
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'.' || u == u'_' || u == u':' || u == u'-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

CommunityPermissionMap communityPermissions(const JsonValue& value)
{
    CommunityPermissionMap out;
    qsizetype seen = 0;
    for (const JsonObject::Entry& entry : communityMap(value)) {
        if (seen++ >= 64) {
            break;
        }
        if (isCommunityPermissionName(entry.key)) {
            out.insert(entry.key, communityBool(entry.value, false));
        }
    }
    return out;
}

std::vector<JsonObject> communityRecordMaps(const JsonValue& value, qsizetype limit)
{
    std::vector<JsonObject> out;
    if (!value.isArray()) {
        return out;
    }
    const JsonArray& array = value.toArray();
    const qsizetype n = std::min(array.size(), std::max<qsizetype>(limit, 0));
    out.reserve(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        out.push_back(array.at(i).toObject());
    }
    return out;
}

JsonObject communityUser(const JsonValue& value)
{
    const JsonObject& j = communityMap(value);
    const QString id = communityText(j[u"id"], 128);
    if (!communityWireId(id)) {
        return JsonObject();
    }
    return JsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("username"), communityText(j[u"username"], 64)},
        {QStringLiteral("name"), communityText(models::first(j, {u"name", u"display_name", u"username"}), 128)},
        {QStringLiteral("avatar_url"), communityText(models::first(j, {u"avatar_url", u"avatar"}), 2048)},
        {QStringLiteral("is_verified"), communityBool(j[u"is_verified"], false)},
        {QStringLiteral("is_bot"), communityBool(j[u"is_bot"], false)},
    };
}

JsonObject communityParticipant(const JsonValue& value)
{
    const JsonObject& entry = communityMap(value);
    const JsonValue& source = models::first(entry, {u"user", u"profile", u"participant"});
    JsonObject user = communityUser(source.isNull() ? JsonValue(entry) : source);
    if (user.isEmpty()) {
        return JsonObject();
    }
    JsonObject permissions;
    for (const JsonObject::Entry& e : communityMap(entry[u"permissions"])) {
        if (isCommunityPermissionName(e.key)) {
            permissions.insert(e.key, communityBool(e.value, false));
        }
    }
    return JsonObject{
        {QStringLiteral("user"), std::move(user)},
        {QStringLiteral("role"), communityText(entry[u"role"], 32, QStringLiteral("member")).toLower()},
        {QStringLiteral("permissions"), std::move(permissions)},
    };
}

namespace {

[[nodiscard]] JsonArray participantList(const JsonValue& value)
{
    JsonArray out;
    for (const JsonObject& row : communityRecordMaps(value, 1000)) {
        JsonObject participant = communityParticipant(JsonValue(row));
        if (!participant.isEmpty()) {
            out.append(std::move(participant));
        }
    }
    return out;
}

} // namespace

JsonObject communityThreadPayload(const JsonValue& value)
{
    const JsonObject& j = communityMap(value);
    const JsonArray participants = participantList(j[u"participants"]);
    const JsonArray members = participantList(j[u"members"]);
    JsonObject out;
    if (!participants.isEmpty()) {
        out.insert(QStringLiteral("participants"), participants);
    }
    if (!members.isEmpty()) {
        out.insert(QStringLiteral("members"), members);
    }
    out.insert(QStringLiteral("member_count"),
               std::clamp<qint64>(communityInt(j[u"member_count"], participants.size()), 0, 1'000'000));
    out.insert(QStringLiteral("avatar_url"), communityText(models::first(j, {u"avatar_url", u"avatar"}), 2048));
    out.insert(QStringLiteral("is_muted"), communityBool(models::first(j, {u"is_muted", u"muted"}), false));
    QString mode = communityText(j[u"notification_mode"], 16, QStringLiteral("all")).toLower();
    if (mode != QLatin1String("all") && mode != QLatin1String("mentions") && mode != QLatin1String("none")) {
        mode = QStringLiteral("all");
    }
    out.insert(QStringLiteral("notification_mode"), mode);
    out.insert(QStringLiteral("last_message_preview"),
               communityText(models::first(j, {u"last_message_preview", u"preview"}), 500));
    const JsonObject& viewer = communityMap(j[u"viewer"]);
    const QString role = communityText(models::first({{viewer, u"role"}, {j, u"viewer_role"}}), 32);
    if (!role.isEmpty()) {
        out.insert(QStringLiteral("viewer"), JsonObject{{QStringLiteral("role"), role}});
    }
    return out;
}

} // namespace vesk::community
