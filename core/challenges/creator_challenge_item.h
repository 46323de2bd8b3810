#pragma once

#include "core/challenges/creator_challenge_platform.h"
#include "core/challenges/creator_challenge_settings.h"
#include "core/challenges/creator_challenge_submission.h"
#include "core/json/json_value.h"

#include <QString>

#include <optional>
#include <vector>

namespace vesk {

// A creator challenge: promote the service on an outside platform and
// submit the link of the published material.
class CreatorChallengeItem {
public:
    struct Fields {
        QString challengeId;
        QString title = QStringLiteral("Расскажите о своём веске в VESK");
        QString description = QStringLiteral("Опубликуйте рекламный материал на одной из площадок.");
        QString status = QStringLiteral("active");
        QString requiredText;
        // "" unless a trusted media link.
        QString badgeAssetUrl;
        std::vector<CreatorChallengePlatform> platforms;
        std::optional<CreatorChallengeSubmission> submission;
        std::vector<CreatorChallengeSubmission> submissions;
        std::optional<CreatorChallengeCompletion> completion;
        std::vector<CreatorChallengeCompletion> completions;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    CreatorChallengeItem() = default;
    explicit CreatorChallengeItem(Fields fields) : m(std::move(fields)) {}

    [[nodiscard]] static CreatorChallengeItem fromJson(const JsonObject& json);
    [[nodiscard]] static CreatorChallengeItem fromJson(const JsonObject& json, const CreatorChallengeSettings& settings);

    [[nodiscard]] const QString& challengeId() const noexcept { return m.challengeId; }
    [[nodiscard]] const QString& title() const noexcept { return m.title; }
    [[nodiscard]] const QString& description() const noexcept { return m.description; }
    [[nodiscard]] const QString& status() const noexcept { return m.status; }
    [[nodiscard]] const QString& requiredText() const noexcept { return m.requiredText; }
    [[nodiscard]] const QString& badgeAssetUrl() const noexcept { return m.badgeAssetUrl; }
    [[nodiscard]] const std::vector<CreatorChallengePlatform>& platforms() const noexcept { return m.platforms; }
    [[nodiscard]] const std::optional<CreatorChallengeSubmission>& submission() const noexcept { return m.submission; }
    [[nodiscard]] const std::vector<CreatorChallengeSubmission>& submissions() const noexcept { return m.submissions; }
    [[nodiscard]] const std::optional<CreatorChallengeCompletion>& completion() const noexcept { return m.completion; }
    [[nodiscard]] const std::vector<CreatorChallengeCompletion>& completions() const noexcept { return m.completions; }

    // Active, and some platform can be entered: one without the badge, or
    // any while a trusted badge asset exists.
    [[nodiscard]] bool canSubmit() const;

    friend bool operator==(const CreatorChallengeItem&, const CreatorChallengeItem&) = default;

private:
    Fields m;
};

// The challenge list answer: empty unless the feature flag is exactly true;
// only active challenges with an id and a platform, in the answer's order.
[[nodiscard]] std::vector<CreatorChallengeItem> parseCreatorChallenges(const JsonObject& answer);
[[nodiscard]] std::vector<CreatorChallengeItem> parseCreatorChallenges(const JsonObject& answer,
                                                                       const CreatorChallengeSettings& settings);

namespace challenges {

// "enabled", else "challenges_enabled", exactly the boolean true.
[[nodiscard]] bool challengeFeatureEnabled(const JsonObject& answer);
// The text as sent (trimmed) unless blank or the legacy text; then the
// default text with the download page.
[[nodiscard]] QString challengeRequiredText(const JsonValue& value,
                                            const CreatorChallengeSettings& settings = CreatorChallengeSettings::active());
[[nodiscard]] QString trustedAssetUrl(const JsonValue& value);

} // namespace challenges

} // namespace vesk
