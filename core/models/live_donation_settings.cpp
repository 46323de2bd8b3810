#include "core/models/live_donation_settings.h"

#include "core/models/json_readers.h"

#include <algorithm>

namespace vesk {

using namespace models;

CreatorFundraiserSnapshot CreatorFundraiserSnapshot::fromJson(const JsonObject& j)
{
    Fields f;
    f.id = boundedDisplayStr(j[u"id"], QString(), 128);
    f.title = boundedDisplayStr(j[u"title"], QString(), 160);
    f.targetKopecks = std::clamp<qint64>(readInt(j[u"target_kopecks"], 0), 0, kMaxKopecks);
    f.raisedKopecks = std::clamp<qint64>(readInt(j[u"raised_kopecks"], 0), 0, kMaxKopecks);
    return CreatorFundraiserSnapshot(std::move(f));
}

double CreatorFundraiserSnapshot::progress() const noexcept
{
    if (m.targetKopecks < 1) {
        return 0.0;
    }
    return std::clamp(double(m.raisedKopecks) / double(m.targetKopecks), 0.0, 1.0);
}

LiveDonationSettings LiveDonationSettings::fromJson(const JsonObject& j)
{
    const JsonObject& fundraiser = map(j[u"fundraiser"]);
    std::optional<CreatorFundraiserSnapshot> snapshot;
    if (!fundraiser.isEmpty()) {
        snapshot = CreatorFundraiserSnapshot::fromJson(fundraiser);
    }
    return LiveDonationSettings(readBool(j[u"visible"], false), std::move(snapshot));
}

} // namespace vesk
