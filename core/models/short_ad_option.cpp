#include "core/models/short_ad_option.h"

#include "core/models/json_readers.h"
#include "core/models/short_ad_text.h"

#include <algorithm>

namespace vesk {

using namespace models;
using shortad::dateOf;
using shortad::textOf;

namespace {

constexpr qint64 kOptionMarginMicros = 300'000'000;

} // namespace

ShortAdOption ShortAdOption::fromJson(const JsonObject& j)
{
    const JsonObject& offer = map(j[u"offer"]);
    const JsonObject& creative = map(j[u"creative"]);
    const JsonObject& variant = map(j[u"variant"]);
    const JsonObject& organization = map(j[u"organization"]);
    Fields f;
    f.optionToken = textOf(first(j, {u"option_token", u"ad_option_token", u"token"}));
    f.assignmentId = textOf(first(j, {u"assignment_id", u"assignment"}));
    f.offerId = textOf(first({{j, u"offer_id"}, {offer, u"id"}}));
    f.creativeId = textOf(first({{j, u"creative_id"}, {creative, u"id"}}));
    f.variantId = textOf(first({{j, u"variant_id"}, {variant, u"id"}}));
    const std::optional<ShortAdSize> size = ShortAdSize::parse(first(j, {u"size", u"creative_size", u"overlay_size"}));
    f.size = size.value_or(ShortAdSize::small);
    const JsonValue& slots = first(j, {u"allowed_slots", u"slots", u"allowed_placements"});
    if (size && slots.isArray()) {
        for (const JsonValue& element : slots.toArray()) {
            const JsonValue& word = element.isObject() ? first(element.toObject(), {u"slot", u"name"}) : element;
            const std::optional<ShortAdSlot> slot = ShortAdSlot::parse(word);
            if (slot && isAllowedShortAdPlacement(*size, *slot)
                && std::find(f.allowedSlots.begin(), f.allowedSlots.end(), *slot) == f.allowedSlots.end()) {
                f.allowedSlots.push_back(*slot);
            }
        }
    }
    f.mediaUrl = textOf(first({{j, u"media_url"}, {j, u"image_url"}, {creative, u"media_url"}}));
    f.advertiser = textOf(first({{j, u"advertiser_name"}, {j, u"advertiser"}, {organization, u"name"}}));
    f.erid = textOf(j[u"erid"]);
    f.optionExpiresAt = dateOf(first(j, {u"expires_at", u"option_expires_at"}));
    return ShortAdOption(std::move(f));
}

bool ShortAdOption::isFresh(Instant now) const
{
    return m.optionExpiresAt && *m.optionExpiresAt > now.plusMicros(kOptionMarginMicros);
}

bool ShortAdOption::isUsable(Instant now) const
{
    return !m.optionToken.isEmpty() && !m.allowedSlots.empty() && isTrustedShortAdMediaUrl(m.mediaUrl)
        && !m.advertiser.isEmpty() && !m.erid.isEmpty() && isFresh(now);
}

bool ShortAdOption::isUsable() const
{
    return isUsable(models::now());
}

bool ShortAdOption::permits(ShortAdSlot slot) const
{
    return isAllowedShortAdPlacement(m.size, slot)
        && std::find(m.allowedSlots.begin(), m.allowedSlots.end(), slot) != m.allowedSlots.end();
}

bool ShortAdOption::sameCreativeAs(const ShortAdOption& other) const
{
    return !m.assignmentId.isEmpty() && m.assignmentId == other.m.assignmentId && !m.creativeId.isEmpty()
        && m.creativeId == other.m.creativeId && !m.variantId.isEmpty() && m.variantId == other.m.variantId
        && m.size == other.m.size;
}

ShortAdOptions ShortAdOptions::fromJson(const JsonObject& j)
{
    return fromJson(j, models::now());
}

ShortAdOptions ShortAdOptions::fromJson(const JsonObject& j, Instant now)
{
    const JsonValue& rows = first(j, {u"results", u"options", u"offers", u"data"});
    if (!isExactlyTrue(j[u"partner_program_active"]) || !rows.isArray()) {
        return ShortAdOptions();
    }
    std::vector<ShortAdOption> usable;
    bool sawWithoutExpiry = false;
    for (const JsonObject& row : list(rows)) {
        ShortAdOption option = ShortAdOption::fromJson(row);
        if (option.isUsable(now)) {
            usable.push_back(std::move(option));
        } else if (!option.optionToken().isEmpty() && !option.optionExpiresAt()) {
            sawWithoutExpiry = true;
        }
    }
    return ShortAdOptions(true, std::move(usable), sawWithoutExpiry);
}

} // namespace vesk
