#include "core/models/live_studio_settings.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

LiveStudioSourceItem LiveStudioSourceItem::fromJson(const JsonValue& value)
{
    const JsonObject& j = map(value);
    Fields f;
    f.id = str(j[u"id"]);
    f.kind = str(first(j, {u"kind", u"type"}));
    f.title = str(first(j, {u"title", u"label"}));
    f.role = str(j[u"role"], QStringLiteral("overlay"));
    f.enabled = readBool(j[u"enabled"], true);
    f.deviceLabel = str(j[u"device_label"]);
    return LiveStudioSourceItem(std::move(f));
}

JsonObject LiveStudioSourceItem::toJson() const
{
    JsonObject out{
        {QStringLiteral("id"), m.id},     {QStringLiteral("kind"), m.kind},       {QStringLiteral("title"), m.title},
        {QStringLiteral("role"), m.role}, {QStringLiteral("enabled"), m.enabled},
    };
    if (!m.deviceLabel.isEmpty()) {
        out.insert(QStringLiteral("device_label"), m.deviceLabel);
    }
    return out;
}

LiveStudioSettings LiveStudioSettings::fromJson(const JsonValue& value, const LiveStudioReadOptions& options)
{
    const JsonObject& j = map(value);
    const JsonObject& banner = map(j[u"banner"]);
    Fields f;
    f.mode = str(j[u"mode"], readBool(j[u"pro_mode"], false) ? QStringLiteral("pro") : QStringLiteral("standard"));
    f.orientation = str(j[u"orientation"], options.fallbackOrientation);
    f.layout = str(j[u"layout"], QStringLiteral("single"));
    f.primarySourceId = str(j[u"primary_source_id"]);
    for (const JsonObject& source : list(j[u"sources"])) {
        LiveStudioSourceItem item = LiveStudioSourceItem::fromJson(JsonValue(source));
        if (!item.id().isEmpty() && !item.kind().isEmpty()) {
            f.sources.push_back(std::move(item));
        }
    }
    f.audioInputLabel = str(j[u"audio_input_label"]);
    f.audioOutputLabel = str(j[u"audio_output_label"]);
    f.bannerEnabled = readBool(banner[u"enabled"], false);
    f.bannerText = str(banner[u"text"]);
    f.bannerPosition = str(banner[u"position"], QStringLiteral("bottom"));
    return LiveStudioSettings(std::move(f));
}

JsonObject LiveStudioSettings::toJson() const
{
    JsonArray sources;
    for (const LiveStudioSourceItem& source : m.sources) {
        sources.append(source.toJson());
    }
    JsonObject out{
        {QStringLiteral("pro_mode"), proMode()},
        {QStringLiteral("mode"), m.mode},
        {QStringLiteral("orientation"), m.orientation},
        {QStringLiteral("layout"), m.layout},
        {QStringLiteral("primary_source_id"), m.primarySourceId},
        {QStringLiteral("sources"), sources},
    };
    if (!m.audioInputLabel.isEmpty()) {
        out.insert(QStringLiteral("audio_input_label"), m.audioInputLabel);
    }
    if (!m.audioOutputLabel.isEmpty()) {
        out.insert(QStringLiteral("audio_output_label"), m.audioOutputLabel);
    }
    out.insert(QStringLiteral("banner"), JsonObject{
                                             {QStringLiteral("enabled"), m.bannerEnabled},
                                             {QStringLiteral("text"), m.bannerText},
                                             {QStringLiteral("position"), m.bannerPosition},
                                         });
    return out;
}

} // namespace vesk
