#pragma once

#include "core/challenges/creator_challenge_platform.h"
#include "core/challenges/creator_challenge_settings.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace vesk {

// None when the link points at one published post or video of the
// platform; otherwise the Russian message to show.
[[nodiscard]] std::optional<QString> validateCreatorChallengeMaterialUrl(
    QStringView link, const CreatorChallengePlatform& platform,
    const CreatorChallengeSettings& settings = CreatorChallengeSettings::active());

} // namespace vesk
