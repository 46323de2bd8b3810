#pragma once

#include "core/challenges/creator_challenge_settings.h"
#include "core/json/json_value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vesk {

// An outside platform on which a challenge may be fulfilled.
class CreatorChallengePlatform {
public:
    struct Fields {
        // "instagram", "tiktok", "telegram", "vk", "youtube" or "twitch".
        QString platformId;
        QString label;
        // The follower count the creator's account must exceed.
        qint64 threshold = 0;
        // "post", "video", or "" for an unrecognised value.
        QString format;
        bool badgeRequired = false;
        // "followers", or "" for an unrecognised value.
        QString metric;
        QStringList acceptedHosts;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    CreatorChallengePlatform() = default;
    explicit CreatorChallengePlatform(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] const QString& platformId() const noexcept { return m.platformId; }
    [[nodiscard]] const QString& label() const noexcept { return m.label; }
    [[nodiscard]] qint64 threshold() const noexcept { return m.threshold; }
    [[nodiscard]] const QString& format() const noexcept { return m.format; }
    [[nodiscard]] bool badgeRequired() const noexcept { return m.badgeRequired; }
    [[nodiscard]] const QString& metric() const noexcept { return m.metric; }
    [[nodiscard]] const QStringList& acceptedHosts() const noexcept { return m.acceptedHosts; }

    [[nodiscard]] bool isUsable() const;
    [[nodiscard]] QString formatLabel() const;
    // "Более 10 000 подписчиков".
    [[nodiscard]] QString thresholdLabel() const;

    friend bool operator==(const CreatorChallengePlatform&, const CreatorChallengePlatform&) = default;

private:
    Fields m;
};

// The six built-in platforms in their fixed order.
[[nodiscard]] std::vector<CreatorChallengePlatform> builtInChallengePlatforms(
    const CreatorChallengeSettings& settings = CreatorChallengeSettings::active());

namespace challenges {

// The service's platform names mapped to the six ids; "" for others.
[[nodiscard]] QString platformId(const JsonValue& value);
// The built-in row of an id.
[[nodiscard]] std::optional<CreatorChallengePlatform> platformMetadata(
    const QString& id, const CreatorChallengeSettings& settings = CreatorChallengeSettings::active());
// One rule of the service; none unless it names a known platform with an
// explicit badge flag and the result is usable. Label and hosts always
// come from the built-in row.
[[nodiscard]] std::optional<CreatorChallengePlatform> parseChallengePlatform(
    const JsonObject& rule, const CreatorChallengeSettings& settings = CreatorChallengeSettings::active());
// A challenge entry's platforms: the whole built-in table when it has
// neither "platforms" nor "platform_rules"; the first platform of an id
// wins.
[[nodiscard]] std::vector<CreatorChallengePlatform> parseChallengePlatforms(
    const JsonObject& entry, const CreatorChallengeSettings& settings = CreatorChallengeSettings::active());

} // namespace challenges

} // namespace vesk
