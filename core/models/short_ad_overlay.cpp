#include "core/models/short_ad_overlay.h"

#include "core/models/json_readers.h"
#include "core/models/short_ad_text.h"

namespace vesk {

using namespace models;
using shortad::dateOf;
using shortad::textOf;

namespace {

constexpr qint64 kFreshnessMarginMicros = 10'000'000;

} // namespace

ShortAdOverlay ShortAdOverlay::fromJson(const JsonValue& value)
{
    const JsonObject& j = map(value);
    Fields f;
    f.id = textOf(first(j, {u"id", u"overlay_id"}));
    f.size = ShortAdSize::parse(first(j, {u"size", u"creative_size", u"overlay_size"})).value_or(ShortAdSize::small);
    f.slot = ShortAdSlot::parse(first(j, {u"slot", u"placement", u"ad_slot"})).value_or(ShortAdSlot::topCenter);
    f.mediaUrl = textOf(first(j, {u"media_url", u"image_url"}));
    f.advertiser = textOf(first(j, {u"advertiser_name", u"advertiser"}));
    f.disclosure = textOf(j[u"disclosure"], QStringLiteral("Реклама"));
    f.erid = textOf(j[u"erid"]);
    f.ctaLabel = textOf(j[u"cta_label"], QStringLiteral("Перейти"));
    f.deliveryId = textOf(j[u"delivery_id"]);
    f.deliveryToken = textOf(j[u"delivery_token"]);
    f.clickUrl = textOf(first(j, {u"click_url", u"cta_url"}));
    f.deliveryExpiresAt = dateOf(first(j, {u"delivery_expires_at", u"expires_at", u"expired_at"}));
    return ShortAdOverlay(std::move(f));
}

std::optional<ShortAdOverlay> ShortAdOverlay::tryParse(const JsonValue& value)
{
    const JsonObject& j = map(value);
    if (!ShortAdSize::parse(first(j, {u"size", u"creative_size", u"overlay_size"}))
        || !ShortAdSlot::parse(first(j, {u"slot", u"placement", u"ad_slot"}))) {
        return std::nullopt;
    }
    ShortAdOverlay overlay = fromJson(value);
    if (!overlay.hasValidContract()) {
        return std::nullopt;
    }
    return overlay;
}

bool ShortAdOverlay::hasValidContract() const
{
    return !m.id.isEmpty() && isAllowedShortAdPlacement(m.size, m.slot) && isTrustedShortAdMediaUrl(m.mediaUrl)
        && !m.advertiser.isEmpty() && !m.disclosure.isEmpty() && !m.erid.isEmpty() && !m.deliveryId.isEmpty()
        && !m.deliveryToken.isEmpty() && isRecognizedShortAdClickUrl(m.clickUrl, m.deliveryId, m.deliveryToken);
}

bool ShortAdOverlay::isFresh(Instant now) const
{
    return m.deliveryExpiresAt && *m.deliveryExpiresAt > now.plusMicros(kFreshnessMarginMicros);
}

bool ShortAdOverlay::isFresh() const
{
    return isFresh(models::now());
}

bool ShortAdOverlay::isUsable() const
{
    return isUsable(models::now());
}

bool sameDelivery(const ShortAdOverlay& a, const ShortAdOverlay& b)
{
    return a.id() == b.id() && a.deliveryId() == b.deliveryId() && a.deliveryToken() == b.deliveryToken();
}

} // namespace vesk
