#include "core/models/native_ad_items.h"

#include "core/models/json_readers.h"

#include <algorithm>

namespace vesk {

using namespace models;

namespace {

constexpr QStringView kPlacementNames[] = {u"feed_posts", u"vesk_feed", u"shorts"};

} // namespace

NativeAdDeliveryConfig::NativeAdDeliveryConfig()
{
    for (QStringView name : kPlacementNames) {
        m_placements.emplace_back(name.toString(), NativeAdPlacementSettings());
    }
}

NativeAdDeliveryConfig NativeAdDeliveryConfig::fromJson(const JsonValue& value)
{
    const JsonObject& j = map(value);
    const JsonObject& placements = map(j[u"placements"]);
    Placements out;
    for (QStringView name : kPlacementNames) {
        const JsonObject& q = map(placements[name]);
        NativeAdPlacementSettings settings;
        settings.enabled = readBool(q[u"enabled"], false);
        settings.interval = std::clamp<qint64>(readInt(q[u"interval"], 6), 2, 50);
        out.emplace_back(name.toString(), settings);
    }
    return NativeAdDeliveryConfig(readBool(j[u"enabled"], false), std::move(out));
}

NativeAdPlacementSettings NativeAdDeliveryConfig::placement(QStringView name) const
{
    for (const auto& [placementName, settings] : m_placements) {
        if (placementName == name) {
            return settings;
        }
    }
    return NativeAdPlacementSettings();
}

NativeAdItem NativeAdItem::fromJson(const JsonObject& j)
{
    const JsonObject& organization = map(j[u"organization"]);
    Fields f;
    f.id = models::id(j[u"id"]);
    f.title = str(j[u"title"], QStringLiteral("Реклама"));
    f.body = str(j[u"body"]);
    f.mediaUrl = str(j[u"media_url"]);
    f.ctaUrl = str(j[u"cta_url"]);
    f.ctaLabel = str(j[u"cta_label"], QStringLiteral("Открыть"));
    f.erid = str(j[u"erid"]);
    f.advertiser = str(first({{j, u"advertiser_name"}, {organization, u"legal_name"}, {organization, u"name"}}),
                       QStringLiteral("Рекламодатель"));
    f.placement = str(j[u"placement"], QStringLiteral("feed_posts"));
    f.deliveryToken = str(j[u"delivery_token"]);
    f.deliveryId = str(j[u"delivery_id"]);
    f.deliveryExpiresAt = optionalDate(j[u"delivery_expires_at"]);
    f.shareUrl = str(j[u"share_url"]);
    f.eridMode = str(j[u"erid_mode"], QStringLiteral("required"));
    return NativeAdItem(std::move(f));
}

bool NativeAdItem::hasVerifiedDelivery() const
{
    return !m.deliveryToken.trimmed().isEmpty() && !m.deliveryId.trimmed().isEmpty();
}

bool NativeAdItem::hasSupportedEridContract() const
{
    return !m.erid.trimmed().isEmpty() || m.eridMode == QLatin1String("admin_no_erid");
}

bool NativeAdItem::deliveryIsFresh(std::optional<Instant> moment) const
{
    if (!m.deliveryExpiresAt) {
        return true;
    }
    return *m.deliveryExpiresAt > moment.value_or(now());
}

AdOffer AdOffer::fromJson(const JsonObject& j)
{
    return AdOffer(models::id(j[u"id"]));
}

} // namespace vesk
