#include "core/models/live_destination_item.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

QString LiveDestinationItem::defaultTitle(const QString& platform)
{
    if (platform == QLatin1String("vesk")) {
        return QStringLiteral("Vesk");
    }
    if (platform == QLatin1String("youtube")) {
        return QStringLiteral("YouTube");
    }
    if (platform == QLatin1String("twitch")) {
        return QStringLiteral("Twitch");
    }
    if (platform == QLatin1String("vk")) {
        return QStringLiteral("VK");
    }
    if (platform == QLatin1String("custom_rtmp")) {
        return QStringLiteral("Custom RTMP");
    }
    return platform;
}

LiveDestinationItem LiveDestinationItem::fromJson(const JsonObject& j)
{
    const JsonObject& urls = map(j[u"urls"]);
    const JsonObject& ingest = map(j[u"ingest"]);
    Fields f;
    f.platform = str(first(j, {u"platform", u"provider", u"type", u"kind"}), QStringLiteral("vesk")).toLower();
    // The platform stands in only when "id" is absent; a blank id stays blank.
    const JsonValue& idValue = j[u"id"];
    f.id = models::id(isPresent(idValue) ? idValue : JsonValue(f.platform), {.allowEmpty = true});
    f.title = str(first(j, {u"title", u"name", u"label"}), defaultTitle(f.platform));
    f.enabled = readBool(first(j, {u"enabled", u"active"}), true);
    f.status = str(first(j, {u"status", u"connection_status"}), QStringLiteral("ready"));
    f.accountLabel = str(first(j, {u"account_label", u"account", u"channel_name"}));
    f.ingestUrl = SecretText(str(first({{j, u"ingest_url"}, {j, u"rtmp_url"}, {urls, u"ingest"}, {ingest, u"url"}})));
    f.streamKey = SecretText(str(first({{j, u"stream_key"}, {j, u"key"}, {ingest, u"stream_key"}})));
    f.whipUrl = SecretText(models::mediaUrl(first({{j, u"whip_url"}, {urls, u"whip"}, {ingest, u"whip_url"}})));
    f.playbackUrl = SecretText(models::mediaUrl(first({{j, u"playback_url"}, {j, u"url"}, {urls, u"playback"}})));
    f.externalUrl = str(first({{j, u"external_url"}, {j, u"watch_url"}, {urls, u"external"}}));
    return LiveDestinationItem(std::move(f));
}

JsonObject LiveDestinationItem::toJson() const
{
    JsonObject out{
        {QStringLiteral("id"), m.id},
        {QStringLiteral("platform"), m.platform},
        {QStringLiteral("title"), m.title},
        {QStringLiteral("enabled"), m.enabled},
        {QStringLiteral("status"), m.status},
    };
    const auto optional = [&out](const char* key, const QString& value) {
        if (!value.isEmpty()) {
            out.insert(QString::fromLatin1(key), value);
        }
    };
    optional("account_label", m.accountLabel);
    optional("ingest_url", m.ingestUrl.reveal());
    optional("stream_key", m.streamKey.reveal());
    optional("whip_url", m.whipUrl.reveal());
    optional("playback_url", m.playbackUrl.reveal());
    optional("external_url", m.externalUrl);
    return out;
}

} // namespace vesk
