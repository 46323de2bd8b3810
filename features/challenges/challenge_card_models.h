#pragma once

#include "core/challenges/creator_challenge_item.h"

#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>
#include <vector>

namespace vesk {

// Records as QML passes them on, untouched, from one challenge route to the
// next.
struct ChallengeRouteValues {
    CreatorChallengeItem challenge;
    std::vector<CreatorChallengeSubmission> submissions;
    std::vector<CreatorChallengeCompletion> completions;
};

[[nodiscard]] QVariant challengeRouteValue(ChallengeRouteValues values);
[[nodiscard]] std::optional<ChallengeRouteValues> challengeRouteValuesOf(const QVariant& value);
[[nodiscard]] QVariant challengeSubmissionValue(const CreatorChallengeSubmission& submission);
[[nodiscard]] std::optional<CreatorChallengeSubmission> challengeSubmissionOf(const QVariant& value);

namespace challenges {

// What the stateless cards show, chosen here so QML only binds: status
// classes ("approved", "negative", "open"), labels, tones ("done",
// "accent") and element keys.
[[nodiscard]] QString statusClass(const std::optional<CreatorChallengeSubmission>& submission,
                                  const std::optional<CreatorChallengeCompletion>& completion);
// {label, tone}
[[nodiscard]] QVariantMap statusPillModel(const CreatorChallengeSubmission& submission);
[[nodiscard]] QVariantMap submissionCardModel(const CreatorChallengeSubmission& submission);
[[nodiscard]] QVariantMap completionCardModel(const CreatorChallengeCompletion& completion);
[[nodiscard]] QVariantMap platformModel(const CreatorChallengePlatform& platform);
// {key, title, description, statusClass, pill: "completion" | "submission" | "", pillLabel, pillTone}
[[nodiscard]] QVariantMap missionCardModel(const CreatorChallengeItem& challenge,
                                           const std::optional<CreatorChallengeSubmission>& submission,
                                           const std::optional<CreatorChallengeCompletion>& completion);
[[nodiscard]] QVariantMap heroModel(const CreatorChallengeItem& challenge,
                                    const std::optional<CreatorChallengeSubmission>& submission,
                                    const std::optional<CreatorChallengeCompletion>& completion);
// {manual, notice, steps: [{number, text, done, last}]}
[[nodiscard]] QVariantMap checklistModel(const std::optional<CreatorChallengeSubmission>& submission,
                                         const std::optional<CreatorChallengeCompletion>& completion);
[[nodiscard]] QString introCountText(int activeCount);

} // namespace challenges

} // namespace vesk

Q_DECLARE_METATYPE(vesk::ChallengeRouteValues)
Q_DECLARE_METATYPE(vesk::CreatorChallengeSubmission)
