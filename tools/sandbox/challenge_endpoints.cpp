// Creator challenges: the list with the viewer's submissions and
// completions, and new submissions with their idempotency keys.
#include "tools/sandbox/api_router.h"
#include "tools/sandbox/endpoints.h"
#include "tools/sandbox/sandbox_context.h"
#include "tools/sandbox/seed_challenges.h"

#include <QHash>

#include <memory>

namespace vesk::sandbox {
namespace {

constexpr qsizetype kMaxSubmissions = 500;

// What this run was sent; the seeded history of the demo vesks first.
struct ChallengeBoard {
    QList<JsonObject> submissions;
    QList<JsonObject> completions;
    // idempotency key -> (the request it came with, the submission id)
    QHash<QString, std::pair<QByteArray, QString>> keys;
    int next = 1;
};

QString platformIdOf(const QString& id)
{
    static const QHash<QString, QString> aliases{
        {QStringLiteral("instagram_post"), QStringLiteral("instagram")}, {QStringLiteral("tik_tok"), QStringLiteral("tiktok")},
        {QStringLiteral("telegram_channel"), QStringLiteral("telegram")}, {QStringLiteral("vkontakte"), QStringLiteral("vk")},
        {QStringLiteral("vk_community"), QStringLiteral("vk")},          {QStringLiteral("you_tube"), QStringLiteral("youtube")},
    };
    const QString lowered = id.toLower().replace(u'-', u'_');
    return aliases.value(lowered, lowered);
}

// The demo vesks whose owner has the account's username.
QStringList managedVeskIds(const SandboxContext& context, const Account& account)
{
    const JsonObject& content = context.store.content();
    QStringList ids;
    for (const JsonValue& vesk : content.value(u"vesks").toArray()) {
        const JsonObject owner = byId(content.value(u"users").toArray(), vesk[u"owner_id"].toString());
        if (!account.username.isEmpty() && owner.value(u"username").toString() == account.username) {
            ids.append(vesk[u"id"].toString());
        }
    }
    return ids;
}

QString veskTitle(const SandboxContext& context, const QString& veskId)
{
    return byId(context.store.content().value(u"vesks").toArray(), veskId).value(u"title").toString();
}

bool blocking(const JsonObject& submission)
{
    static const QStringList statuses{QStringLiteral("pending"), QStringLiteral("in_review"),
                                      QStringLiteral("awaiting_threshold"), QStringLiteral("approved")};
    return statuses.contains(submission.value(u"status").toString());
}

std::shared_ptr<ChallengeBoard> seededBoard()
{
    auto board = std::make_shared<ChallengeBoard>();
    board->submissions.append(JsonObject{
        {QStringLiteral("id"), QStringLiteral("sub-seed-1")},
        {QStringLiteral("challenge_id"), QStringLiteral("ch-tell")},
        {QStringLiteral("vesk_id"), QStringLiteral("v-travel")},
        {QStringLiteral("vesk_title"), QStringLiteral("Путешествия по России")},
        {QStringLiteral("status"), QStringLiteral("needs_changes")},
        {QStringLiteral("review_reason"),
         QStringLiteral("В посте нет утверждённого текста. Добавьте его дословно и отправьте ссылку снова.")},
        {QStringLiteral("platform"), QStringLiteral("telegram")},
    });
    board->completions.append(JsonObject{
        {QStringLiteral("challenge_id"), QStringLiteral("ch-video")},
        {QStringLiteral("vesk_id"), QStringLiteral("v-travel")},
        {QStringLiteral("vesk_title"), QStringLiteral("Путешествия по России")},
        {QStringLiteral("status"), QStringLiteral("approved")},
        {QStringLiteral("source"), QStringLiteral("manual")},
    });
    return board;
}

JsonArray ofVesks(const QList<JsonObject>& records, const QString& challengeId, const QStringList& vesks)
{
    JsonArray matching;
    for (const JsonObject& record : records) {
        if (record.value(u"challenge_id").toString() == challengeId && vesks.contains(record.value(u"vesk_id").toString())) {
            matching.append(record);
        }
    }
    return matching;
}

} // namespace

void addChallengeEndpoints(ApiRouter& router, SandboxContext& context)
{
    const std::shared_ptr<ChallengeBoard> board = seededBoard();
    const JsonArray challenges = seedCreatorChallenges(context.hosts);

    router.add("GET", QStringLiteral("/social/creator/challenges/"), Access::Content, [&context, board, challenges](ApiCall& call) {
        const QStringList vesks = managedVeskIds(context, call.signedIn());
        JsonArray results;
        for (const JsonValue& value : challenges) {
            JsonObject challenge = value.toObject();
            const QString id = challenge.value(u"id").toString();
            challenge.insert(QStringLiteral("viewer_submissions"), ofVesks(board->submissions, id, vesks));
            challenge.insert(QStringLiteral("viewer_completions"), ofVesks(board->completions, id, vesks));
            results.append(challenge);
        }
        return jsonResponse(200, JsonObject{{QStringLiteral("enabled"), true}, {QStringLiteral("results"), results}});
    });

    router.add("POST", QStringLiteral("/social/creator/challenge-submissions/"), Access::Content,
               [&context, board, challenges](ApiCall& call) {
        const QString key = call.text(QStringLiteral("idempotency_key"), 64);
        const QString challengeId = call.text(QStringLiteral("challenge_id"), 64);
        const QString veskId = call.text(QStringLiteral("vesk_id"), 64);
        const QString platform = call.text(QStringLiteral("platform"), 32);
        const QString materialUrl = call.text(QStringLiteral("material_url"), 2048);
        const QString channelName = call.text(QStringLiteral("external_channel_name"), 200);
        const JsonValue& metric = call.body.value(u"metric_claimed");
        if (!metric.isInt() || metric.toInt() < 0) {
            throw ApiError{400, QStringLiteral("invalid_metric_claimed")};
        }
        if (!call.flag(QStringLiteral("required_text_confirmed"))) {
            throw ApiError{400, QStringLiteral("required_text_confirmation_required")};
        }
        // A key names one request: the same one again gets its submission,
        // another one under that key is refused.
        const QByteArray fingerprint = QStringList{challengeId, veskId, platform, materialUrl, channelName,
                                                   QString::number(metric.toInt())}
                                           .join(QChar(u'\n'))
                                           .toUtf8();
        if (const auto seen = board->keys.constFind(key); seen != board->keys.cend()) {
            if (seen->first != fingerprint) {
                throw ApiError{409, QStringLiteral("idempotency_key_conflict")};
            }
            for (const JsonObject& earlier : board->submissions) {
                if (earlier.value(u"id").toString() == seen->second) {
                    return jsonResponse(200, JsonObject{{QStringLiteral("submission"), earlier}});
                }
            }
        }
        const JsonObject challenge = byId(challenges, challengeId);
        if (challenge.isEmpty()) {
            throw ApiError{404, QStringLiteral("challenge_not_found")};
        }
        if (challenge.value(u"status").toString() != u"active") {
            throw ApiError{400, QStringLiteral("challenge_not_active")};
        }
        if (!managedVeskIds(context, call.signedIn()).contains(veskId)) {
            throw ApiError{403, QStringLiteral("vesk_not_managed")};
        }
        bool offered = false;
        bool badged = false;
        for (const JsonValue& rule : challenge.value(u"platforms").isArray() ? challenge.value(u"platforms").toArray()
                                                                             : challenge.value(u"platform_rules").toArray()) {
            if (platformIdOf(rule[u"id"].toString()) == platform) {
                offered = true;
                badged = rule[u"badge_required"].toBool();
            }
        }
        if (!offered) {
            throw ApiError{400, QStringLiteral("invalid_platform")};
        }
        if (badged && challenge.value(u"badge_asset_url").toString().isEmpty()) {
            throw ApiError{400, QStringLiteral("challenge_badge_not_configured")};
        }
        if (!materialUrl.startsWith(u"https://")) {
            throw ApiError{400, QStringLiteral("invalid_material_url")};
        }
        for (const JsonObject& existing : board->submissions) {
            if (existing.value(u"challenge_id").toString() == challengeId
                && existing.value(u"vesk_id").toString() == veskId && blocking(existing)) {
                throw ApiError{409, QStringLiteral("active_submission_exists")};
            }
        }
        if (board->submissions.size() >= kMaxSubmissions) {
            throw ApiError{429, QStringLiteral("too_many_attempts")};
        }
        const JsonObject submission{
            {QStringLiteral("id"), QStringLiteral("sub-%1").arg(board->next++)},
            {QStringLiteral("challenge_id"), challengeId},
            {QStringLiteral("vesk_id"), veskId},
            {QStringLiteral("vesk_title"), veskTitle(context, veskId)},
            {QStringLiteral("status"), QStringLiteral("pending")},
            {QStringLiteral("platform"), platform},
            {QStringLiteral("material_url"), materialUrl},
            {QStringLiteral("external_channel_name"), channelName},
            {QStringLiteral("metric_claimed"), metric.toInt()},
        };
        board->submissions.append(submission);
        board->keys.insert(key, {fingerprint, submission.value(u"id").toString()});
        return jsonResponse(201, JsonObject{{QStringLiteral("submission"), submission}});
    });
}

} // namespace vesk::sandbox
