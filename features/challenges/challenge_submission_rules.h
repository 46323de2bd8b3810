#pragma once

#include "core/challenges/creator_challenge_platform.h"
#include "core/challenges/creator_challenge_submission.h"
#include "core/json/json_value.h"
#include "core/models/vesk_item.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace vesk {

// Trimmed, every run of white space one blank, lower-cased.
[[nodiscard]] QString normalizedChallengeName(QStringView text);
// The first vesk with the id.
[[nodiscard]] std::optional<VeskItem> veskById(const QList<VeskItem>& vesks, const QString& id);

namespace challenges {

// The follower count as typed: decimal digits only (no sign), trimmed;
// none when it is not such a number or does not fit 64 bits.
[[nodiscard]] std::optional<qint64> followerCount(QStringView text);

// Field rules of the form: none when valid, else the text under the field.
[[nodiscard]] std::optional<QString> nameRule(QStringView text, const QString& veskTitle);
[[nodiscard]] std::optional<QString> followerRule(QStringView text, qint64 threshold);

// The confirmation of the link (and badge) for the selected platform.
[[nodiscard]] QString linkConfirmationLabel(const CreatorChallengePlatform& platform);

// The six submitted values, as the idempotency key is kept for.
struct SubmissionValues {
    QString veskId;
    QString challengeId;
    QString platformId;
    QString materialUrl;
    QString externalChannelName;
    qint64 metricClaimed = 0;
};

// The values joined by U+0000.
[[nodiscard]] QString submissionSignature(const SubmissionValues& values);
// The request body in the service's member order.
[[nodiscard]] JsonObject submissionRequestBody(const SubmissionValues& values, const QString& idempotencyKey);
// "submission", else "result", else the answer itself; a FormatError
// "invalid_submission" when that is no object or the submission has no id.
[[nodiscard]] CreatorChallengeSubmission readSubmissionAnswer(const JsonObject& answer);

} // namespace challenges

} // namespace vesk
