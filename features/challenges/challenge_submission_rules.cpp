#include "features/challenges/challenge_submission_rules.h"

#include "core/util/errors.h"
#include "core/util/number_text.h"
#include "core/util/white_space.h"

namespace vesk {

QString normalizedChallengeName(QStringView text)
{
    const QStringView trimmed = trimmedView(text);
    QString collapsed;
    collapsed.reserve(trimmed.size());
    bool blank = false;
    for (const char32_t c : trimmed.toUcs4()) {
        if (isWhiteSpace(c)) {
            blank = true;
            continue;
        }
        if (blank) {
            collapsed.append(u' ');
            blank = false;
        }
        collapsed.append(QString::fromUcs4(&c, 1));
    }
    return collapsed.toLower();
}

std::optional<VeskItem> veskById(const QList<VeskItem>& vesks, const QString& id)
{
    for (const VeskItem& vesk : vesks) {
        if (vesk.id() == id) {
            return vesk;
        }
    }
    return std::nullopt;
}

namespace challenges {

std::optional<qint64> followerCount(QStringView text)
{
    const QStringView digits = trimmedView(text);
    if (digits.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
    }
    return parseIntegerText(digits);
}

std::optional<QString> nameRule(QStringView text, const QString& veskTitle)
{
    const QString name = normalizedChallengeName(text);
    if (name.isEmpty()) {
        return QStringLiteral("Укажите название на площадке");
    }
    const QString title = normalizedChallengeName(veskTitle);
    if (!title.isEmpty() && title != name) {
        return QStringLiteral("Название должно совпадать с названием веска VESK");
    }
    return std::nullopt;
}

std::optional<QString> followerRule(QStringView text, qint64 threshold)
{
    const std::optional<qint64> count = followerCount(text);
    if (!count) {
        return QStringLiteral("Укажите текущее значение");
    }
    if (*count > threshold) {
        return std::nullopt;
    }
    return QStringLiteral("Нужно более ") + QString::number(threshold);
}

QString linkConfirmationLabel(const CreatorChallengePlatform& platform)
{
    if (platform.format() == u"video") {
        return platform.badgeRequired() ? QStringLiteral("Видео содержит ссылку и рекламную плашку VESK")
                                        : QStringLiteral("Видео содержит ссылку на VESK");
    }
    return platform.badgeRequired() ? QStringLiteral("Пост содержит ссылку и рекламную плашку VESK")
                                    : QStringLiteral("Опубликован рекламный пост со ссылкой на VESK");
}

QString submissionSignature(const SubmissionValues& values)
{
    const QChar separator(u'\0');
    return QStringList{values.veskId,
                       values.challengeId,
                       values.platformId,
                       values.materialUrl,
                       values.externalChannelName,
                       QString::number(values.metricClaimed)}
        .join(separator);
}

JsonObject submissionRequestBody(const SubmissionValues& values, const QString& idempotencyKey)
{
    return JsonObject{
        {QStringLiteral("vesk_id"), values.veskId},
        {QStringLiteral("challenge_id"), values.challengeId},
        {QStringLiteral("platform"), values.platformId},
        {QStringLiteral("material_url"), values.materialUrl},
        {QStringLiteral("external_channel_name"), values.externalChannelName},
        {QStringLiteral("required_text_confirmed"), true},
        {QStringLiteral("metric_claimed"), values.metricClaimed},
        {QStringLiteral("idempotency_key"), idempotencyKey},
    };
}

CreatorChallengeSubmission readSubmissionAnswer(const JsonObject& answer)
{
    JsonValue candidate(answer);
    for (const QStringView key : {u"submission", u"result"}) {
        if (!answer.value(key).isNull()) {
            candidate = answer.value(key);
            break;
        }
    }
    if (!candidate.isObject()) {
        throw FormatError(QStringLiteral("invalid_submission"));
    }
    CreatorChallengeSubmission submission = CreatorChallengeSubmission::fromJson(candidate.toObject());
    if (submission.id().isEmpty()) {
        throw FormatError(QStringLiteral("invalid_submission"));
    }
    return submission;
}

} // namespace challenges

} // namespace vesk
