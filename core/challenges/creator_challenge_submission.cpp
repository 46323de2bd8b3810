#include "core/challenges/creator_challenge_submission.h"

#include "core/challenges/challenge_readers.h"
#include "core/models/json_readers.h"

#include <QMap>

namespace vesk {

using models::first;

namespace {

[[nodiscard]] QString normalisedWord(const JsonValue& value)
{
    return challenges::string(value).toLower().replace(QLatin1Char('-'), QLatin1Char('_'));
}

} // namespace

namespace challenges {

QString submissionStatus(const JsonValue& value)
{
    const QString word = normalisedWord(value);
    static const QMap<QString, QString> kStatuses = {
        {QString(), QStringLiteral("pending")},
        {QStringLiteral("pending"), QStringLiteral("pending")},
        {QStringLiteral("queued"), QStringLiteral("pending")},
        {QStringLiteral("submitted"), QStringLiteral("pending")},
        {QStringLiteral("pending_review"), QStringLiteral("in_review")},
        {QStringLiteral("reviewing"), QStringLiteral("in_review")},
        {QStringLiteral("in_review"), QStringLiteral("in_review")},
        {QStringLiteral("under_review"), QStringLiteral("in_review")},
        {QStringLiteral("accepted"), QStringLiteral("approved")},
        {QStringLiteral("verified"), QStringLiteral("approved")},
        {QStringLiteral("completed"), QStringLiteral("approved")},
        {QStringLiteral("approved"), QStringLiteral("approved")},
        {QStringLiteral("declined"), QStringLiteral("rejected")},
        {QStringLiteral("denied"), QStringLiteral("rejected")},
        {QStringLiteral("rejected"), QStringLiteral("rejected")},
        {QStringLiteral("needs_changes"), QStringLiteral("needs_changes")},
        {QStringLiteral("changes_required"), QStringLiteral("needs_changes")},
        {QStringLiteral("awaiting_threshold"), QStringLiteral("awaiting_threshold")},
        {QStringLiteral("revoked"), QStringLiteral("revoked")},
    };
    return kStatuses.value(word, word);
}

QString completionSource(const JsonValue& value)
{
    const QString word = normalisedWord(value);
    if (word == QLatin1String("manual") || word == QLatin1String("manual_verification")
        || word == QLatin1String("admin_verification")) {
        return QStringLiteral("manual_verification");
    }
    if (word == QLatin1String("challenge") || word == QLatin1String("challenge_submission")
        || word == QLatin1String("submission")) {
        return QStringLiteral("challenge_submission");
    }
    return QString();
}

} // namespace challenges

using namespace challenges;

CreatorChallengeSubmission CreatorChallengeSubmission::fromJson(const JsonObject& j)
{
    const JsonObject& vesk = challenges::map(j[u"vesk"]);
    const JsonObject& review = challenges::map(first(j, {u"moderation", u"review"}));
    const JsonObject& challenge = challenges::map(j[u"challenge"]);
    Fields f;
    f.id = string(j[u"id"]);
    f.challengeId = string(first({{j, u"challenge_id"}, {challenge, u"id"}}));
    f.veskId = string(first({{j, u"vesk_id"}, {vesk, u"id"}}));
    f.veskTitle = string(first({{j, u"vesk_title"}, {vesk, u"title"}, {vesk, u"name"}}));
    f.status = submissionStatus(first({{j, u"status"}, {j, u"review_status"}, {review, u"status"}}));
    f.reviewReason = string(first({{j, u"review_reason"},
                                   {j, u"rejected_reason"},
                                   {j, u"status_reason"},
                                   {review, u"reason"},
                                   {review, u"note"},
                                   {j, u"comment_from_moderator"}}));
    return CreatorChallengeSubmission(std::move(f));
}

bool CreatorChallengeSubmission::approved() const
{
    return m.status == QLatin1String("approved");
}

bool CreatorChallengeSubmission::blocksNewSubmission() const
{
    static const QStringList kBlocking = {
        QStringLiteral("pending"),      QStringLiteral("submitted"),          QStringLiteral("in_review"),
        QStringLiteral("under_review"), QStringLiteral("awaiting_threshold"), QStringLiteral("approved"),
    };
    return kBlocking.contains(m.status);
}

QString CreatorChallengeSubmission::statusLabel() const
{
    const QString& s = m.status;
    if (s == QLatin1String("pending") || s == QLatin1String("submitted")) {
        return QStringLiteral("Заявка отправлена");
    }
    if (s == QLatin1String("in_review") || s == QLatin1String("under_review")) {
        return QStringLiteral("На ручной проверке");
    }
    if (s == QLatin1String("awaiting_threshold")) {
        return QStringLiteral("Ожидается достижение порога");
    }
    if (s == QLatin1String("needs_changes") || s == QLatin1String("changes_required")) {
        return QStringLiteral("Нужны исправления");
    }
    if (s == QLatin1String("approved")) {
        return QStringLiteral("Выполнено");
    }
    if (s == QLatin1String("rejected")) {
        return QStringLiteral("Отклонено");
    }
    if (s == QLatin1String("revoked")) {
        return QStringLiteral("Результат отозван");
    }
    return QStringLiteral("Статус уточняется");
}

CreatorChallengeCompletion CreatorChallengeCompletion::fromJson(const JsonObject& j, const QString& challengeId)
{
    const JsonObject& vesk = challenges::map(j[u"vesk"]);
    const JsonObject& challenge = challenges::map(j[u"challenge"]);
    const JsonObject& nested = challenges::map(j[u"submission"]);
    const QString nestedId = nested.isEmpty() ? QString() : CreatorChallengeSubmission::fromJson(nested).id();
    Fields f;
    f.challengeId = string(first({{j, u"challenge_id"}, {challenge, u"id"}}), challengeId);
    f.veskId = string(first({{j, u"vesk_id"}, {vesk, u"id"}}));
    f.veskTitle = string(first({{j, u"vesk_title"}, {vesk, u"title"}, {vesk, u"name"}}));
    f.status = submissionStatus(j[u"status"]);
    f.source = completionSource(j[u"source"]);
    f.submissionId = string(j[u"submission_id"], nestedId);
    return CreatorChallengeCompletion(std::move(f));
}

bool CreatorChallengeCompletion::approved() const
{
    return m.status == QLatin1String("approved");
}

bool CreatorChallengeCompletion::blocksNewSubmission() const
{
    return approved() && !m.veskId.isEmpty();
}

QString CreatorChallengeCompletion::stableKey() const
{
    return m.challengeId + QLatin1Char(':') + m.veskId + QLatin1Char(':') + m.source + QLatin1Char(':')
        + m.submissionId;
}

QString CreatorChallengeCompletion::statusLabel() const
{
    return m.source == QLatin1String("manual_verification")
        ? QStringLiteral("Выполнено — галочка выдана администратором")
        : QStringLiteral("Выполнено");
}

} // namespace vesk
