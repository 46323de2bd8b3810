#include "core/models/creator_studio_items.h"

#include "core/models/json_readers.h"

namespace vesk {

using namespace models;

CreatorInsights CreatorInsights::fromJson(const JsonObject& j)
{
    const JsonObject& summary = map(j[u"summary"]);
    const JsonObject& recent = map(j[u"recent"]);
    Fields f;
    f.followers = readInt(summary[u"followers"], 0);
    f.posts = readInt(summary[u"posts"], 0);
    f.stories = readInt(summary[u"stories"], 0);
    f.shorts = readInt(summary[u"shorts"], 0);
    f.followersGained = readInt(recent[u"followers_gained"], 0);
    return CreatorInsights(f);
}

WalletSnapshot WalletSnapshot::fromJson(const JsonObject& j)
{
    const JsonValue& nested = j[u"wallet"];
    const JsonObject& w = nested.isObject() ? nested.toObject() : j;
    Fields f;
    f.availableToSpend = readInt(first(w, {u"available_to_spend", u"stars", u"available"}), 0);
    f.availableToWithdraw = readInt(first(w, {u"available_to_withdraw", u"withdrawable"}), 0);
    f.onHold = readInt(first(w, {u"on_hold", u"hold"}), 0);
    f.adBalance = readInt(first(w, {u"ad_balance", u"advertising_balance", u"creator_ad_balance"}), 0);
    return WalletSnapshot(f);
}

CreatorStudioRequirement CreatorStudioRequirement::fromJson(const JsonObject&)
{
    return CreatorStudioRequirement();
}

CreatorStudioSnapshot CreatorStudioSnapshot::fromJson(const JsonObject& j)
{
    for (const JsonObject& row : list(j[u"requirements"])) {
        static_cast<void>(CreatorStudioRequirement::fromJson(row));
    }
    return CreatorStudioSnapshot();
}

} // namespace vesk
