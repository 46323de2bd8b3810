#include "features/challenges/challenge_card_models.h"

namespace vesk {

QVariant challengeRouteValue(ChallengeRouteValues values)
{
    return QVariant::fromValue(std::move(values));
}

std::optional<ChallengeRouteValues> challengeRouteValuesOf(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<ChallengeRouteValues>()) {
        return std::nullopt;
    }
    return value.value<ChallengeRouteValues>();
}

QVariant challengeSubmissionValue(const CreatorChallengeSubmission& submission)
{
    return QVariant::fromValue(submission);
}

std::optional<CreatorChallengeSubmission> challengeSubmissionOf(const QVariant& value)
{
    if (value.metaType() != QMetaType::fromType<CreatorChallengeSubmission>()) {
        return std::nullopt;
    }
    return value.value<CreatorChallengeSubmission>();
}

namespace challenges {

namespace {

bool negativeStatus(const QString& status)
{
    return status == u"rejected" || status == u"revoked" || status == u"needs_changes" || status == u"changes_required";
}

QString toneOf(const CreatorChallengeSubmission& submission)
{
    return submission.approved() ? QStringLiteral("done") : QStringLiteral("accent");
}

QVariantMap step(int number, const char16_t* text, bool done, bool last)
{
    return {{QStringLiteral("number"), number},
            {QStringLiteral("text"), QString::fromUtf16(text)},
            {QStringLiteral("done"), done},
            {QStringLiteral("last"), last}};
}

} // namespace

QString statusClass(const std::optional<CreatorChallengeSubmission>& submission,
                    const std::optional<CreatorChallengeCompletion>& completion)
{
    if ((submission && submission->approved()) || (completion && completion->approved())) {
        return QStringLiteral("approved");
    }
    if (submission && negativeStatus(submission->status())) {
        return QStringLiteral("negative");
    }
    return QStringLiteral("open");
}

QVariantMap statusPillModel(const CreatorChallengeSubmission& submission)
{
    return {{QStringLiteral("label"), submission.statusLabel()}, {QStringLiteral("tone"), toneOf(submission)}};
}

QVariantMap submissionCardModel(const CreatorChallengeSubmission& submission)
{
    return {
        {QStringLiteral("key"), QStringLiteral("challenge-submission-status-") + submission.id()},
        {QStringLiteral("statusLabel"), submission.statusLabel()},
        {QStringLiteral("statusClass"), statusClass(submission, std::nullopt)},
        {QStringLiteral("veskLine"),
         submission.veskTitle().isEmpty() ? QString() : QStringLiteral("Веск: ") + submission.veskTitle()},
        {QStringLiteral("reviewReason"), submission.reviewReason()},
    };
}

QVariantMap completionCardModel(const CreatorChallengeCompletion& completion)
{
    return {
        {QStringLiteral("key"), QStringLiteral("challenge-completion-") + completion.veskId() + u'-' + completion.source()},
        {QStringLiteral("statusLabel"), completion.statusLabel()},
        {QStringLiteral("statusClass"), statusClass(std::nullopt, completion)},
        {QStringLiteral("veskLine"),
         completion.veskTitle().isEmpty() ? QString() : QStringLiteral("Веск: ") + completion.veskTitle()},
    };
}

QVariantMap platformModel(const CreatorChallengePlatform& platform)
{
    return {
        {QStringLiteral("id"), platform.platformId()},
        {QStringLiteral("label"), platform.label()},
        {QStringLiteral("thresholdLabel"), platform.thresholdLabel()},
        {QStringLiteral("formatLabel"), platform.formatLabel()},
        {QStringLiteral("video"), platform.format() == u"video"},
        {QStringLiteral("badgeRequired"), platform.badgeRequired()},
    };
}

QVariantMap missionCardModel(const CreatorChallengeItem& challenge,
                             const std::optional<CreatorChallengeSubmission>& submission,
                             const std::optional<CreatorChallengeCompletion>& completion)
{
    QVariantMap card{
        {QStringLiteral("id"), challenge.challengeId()},
        {QStringLiteral("key"), QStringLiteral("challenge-") + challenge.challengeId()},
        {QStringLiteral("title"), challenge.title()},
        {QStringLiteral("description"), challenge.description()},
        {QStringLiteral("statusClass"), statusClass(submission, completion)},
        {QStringLiteral("pill"), QString()},
        {QStringLiteral("pillLabel"), QString()},
        {QStringLiteral("pillTone"), QString()},
    };
    if (completion && completion->approved()) {
        card.insert(QStringLiteral("pill"), QStringLiteral("completion"));
        card.insert(QStringLiteral("pillLabel"), QStringLiteral("Выполнено"));
        card.insert(QStringLiteral("pillTone"), QStringLiteral("done"));
    } else if (submission) {
        card.insert(QStringLiteral("pill"), QStringLiteral("submission"));
        card.insert(QStringLiteral("pillLabel"), submission->statusLabel());
        card.insert(QStringLiteral("pillTone"), toneOf(*submission));
    }
    return card;
}

QVariantMap heroModel(const CreatorChallengeItem& challenge,
                      const std::optional<CreatorChallengeSubmission>& submission,
                      const std::optional<CreatorChallengeCompletion>& completion)
{
    return {{QStringLiteral("title"), challenge.title()},
            {QStringLiteral("description"), challenge.description()},
            {QStringLiteral("statusClass"), statusClass(submission, completion)}};
}

QVariantMap checklistModel(const std::optional<CreatorChallengeSubmission>& submission,
                           const std::optional<CreatorChallengeCompletion>& completion)
{
    if (completion && completion->source() == u"manual_verification" && completion->approved()) {
        return {{QStringLiteral("manual"), true},
                {QStringLiteral("notice"), QStringLiteral("Галочка для веска «") + completion->veskTitle()
                                               + QStringLiteral("» выдана администратором. Отправлять материал "
                                                                "для этого веска не нужно.")},
                {QStringLiteral("steps"), QVariantList()}};
    }
    const bool sent = submission.has_value();
    const bool approved = sent && submission->approved();
    return {{QStringLiteral("manual"), false},
            {QStringLiteral("notice"), QString()},
            {QStringLiteral("steps"),
             QVariantList{step(1, u"Выберите веск VESK", false, false),
                          step(2, u"Опубликуйте материал на одной площадке", false, false),
                          step(3, u"Отправьте URL конкретного материала", sent, false),
                          step(4, u"Дождитесь ручной проверки", approved, true)}}};
}

QString introCountText(int activeCount)
{
    if (activeCount > 0) {
        return QString::number(activeCount) + QStringLiteral(" активное задание");
    }
    return QStringLiteral("Следите за новыми заданиями");
}

} // namespace challenges

} // namespace vesk
