#pragma once

#include "core/json/json_value.h"

#include <QString>

#include <optional>

namespace vesk {

// An entry the viewer submitted for one of their vesks.
class CreatorChallengeSubmission {
public:
    struct Fields {
        QString id;
        QString challengeId;
        QString veskId;
        QString veskTitle;
        // Normalised: "pending", "in_review", "approved", "rejected",
        // "needs_changes", "awaiting_threshold", "revoked" or the text as sent.
        QString status = QStringLiteral("pending");
        QString reviewReason;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    CreatorChallengeSubmission() = default;
    explicit CreatorChallengeSubmission(Fields fields) : m(std::move(fields)) {}

    // Also reads the service's answer to a new submission.
    [[nodiscard]] static CreatorChallengeSubmission fromJson(const JsonObject& json);

    [[nodiscard]] const QString& id() const noexcept { return m.id; }
    [[nodiscard]] const QString& challengeId() const noexcept { return m.challengeId; }
    [[nodiscard]] const QString& veskId() const noexcept { return m.veskId; }
    [[nodiscard]] const QString& veskTitle() const noexcept { return m.veskTitle; }
    [[nodiscard]] const QString& status() const noexcept { return m.status; }
    [[nodiscard]] const QString& reviewReason() const noexcept { return m.reviewReason; }

    [[nodiscard]] bool approved() const;
    // While such a submission exists its vesk cannot enter again.
    [[nodiscard]] bool blocksNewSubmission() const;
    [[nodiscard]] QString statusLabel() const;

    friend bool operator==(const CreatorChallengeSubmission&, const CreatorChallengeSubmission&) = default;

private:
    Fields m;
};

// A completion of a challenge by one vesk: an approved submission or an
// administrator's manual verification.
class CreatorChallengeCompletion {
public:
    struct Fields {
        QString challengeId;
        QString veskId;
        QString veskTitle;
        QString status = QStringLiteral("pending");
        // "manual_verification", "challenge_submission" or "".
        QString source;
        QString submissionId;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    CreatorChallengeCompletion() = default;
    explicit CreatorChallengeCompletion(Fields fields) : m(std::move(fields)) {}

    // The challenge's id stands in when the entry names none.
    [[nodiscard]] static CreatorChallengeCompletion fromJson(const JsonObject& json, const QString& challengeId);

    [[nodiscard]] const QString& challengeId() const noexcept { return m.challengeId; }
    [[nodiscard]] const QString& veskId() const noexcept { return m.veskId; }
    [[nodiscard]] const QString& veskTitle() const noexcept { return m.veskTitle; }
    [[nodiscard]] const QString& status() const noexcept { return m.status; }
    [[nodiscard]] const QString& source() const noexcept { return m.source; }
    [[nodiscard]] const QString& submissionId() const noexcept { return m.submissionId; }

    [[nodiscard]] bool approved() const;
    [[nodiscard]] bool blocksNewSubmission() const;
    // challenge id, vesk id, source and submission id joined with ":".
    [[nodiscard]] QString stableKey() const;
    [[nodiscard]] QString statusLabel() const;

    friend bool operator==(const CreatorChallengeCompletion&, const CreatorChallengeCompletion&) = default;

private:
    Fields m;
};

namespace challenges {

[[nodiscard]] QString submissionStatus(const JsonValue& value);
[[nodiscard]] QString completionSource(const JsonValue& value);

} // namespace challenges

} // namespace vesk
