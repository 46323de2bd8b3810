#include "core/api/tolvane_api_exception.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/util/errors.h"
#include "features/challenges/challenge_card_models.h"
#include "features/challenges/challenge_error.h"
#include "features/challenges/challenge_selections.h"
#include "features/challenges/challenge_submission_rules.h"
#include "tests/features/challenges/challenge_fixtures.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vesk::test {
namespace {

using namespace vesk::challenges;

template <typename E>
std::exception_ptr failureOf(E error)
{
    return std::make_exception_ptr(std::move(error));
}

TEST(ChallengeError, MapsServiceCodesWholeAndEverythingElseToTheGenericText)
{
    const QString generic = QStringLiteral("Не удалось выполнить запрос. Попробуйте ещё раз.");
    const std::pair<const char*, const char*> cases[] = {
        {" TOO_MANY_ATTEMPTS ", "Слишком много попыток. Попробуйте позже."},
        {"challenge_not_found", "Челлендж уже завершён."},
        {"Challenges_Disabled", "Челлендж уже недоступен."},
        {"challenge_not_active", "Челлендж уже недоступен."},
        {"invalid_challenge_id", "Не удалось определить челлендж."},
        {"concrete_material_url_required", "Проверьте ссылку на конкретный опубликованный материал."},
        {"invalid_url", "Проверьте ссылку на конкретный опубликованный материал."},
        {"vesk_not_manageable", "Недостаточно прав для подачи заявки от этого веска."},
        {"active_submission_exists", "Для этого веска уже есть заявка на проверке."},
        {"idempotency_key_conflict", "Данные заявки изменились. Проверьте поля и отправьте снова."},
        {"challenge_badge_not_configured", "Плашка VESK ещё готовится. Выберите другую площадку."},
        // Compared whole, never as a substring.
        {"error: too_many_attempts", nullptr},
        {"too_many_attempts_later", nullptr},
        {"", nullptr},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        const QString expected = text ? QString::fromUtf8(text) : generic;
        EXPECT_EQ(challengeError(failureOf(TolvaneApiException(429, QString::fromUtf8(code)))), expected);
    }
    // Not a service failure: its own text never shows.
    EXPECT_EQ(challengeError(failureOf(FormatError(QStringLiteral("too_many_attempts")))), generic);
    EXPECT_EQ(challengeError(failureOf(std::runtime_error("too_many_attempts"))), generic);
    EXPECT_EQ(challengeError(nullptr), generic);
}

TEST(ChallengeSelections, BlockedVesksByStatus)
{
    struct Case {
        const char* status;
        bool blocks;
    };
    const Case cases[] = {
        {"pending", true},       {"submitted", true},  {"in_review", true},      {"under_review", true},
        {"awaiting_threshold", true}, {"approved", true}, {"rejected", false},   {"needs_changes", false},
        {"changes_required", false}, {"revoked", false},  {"something_else", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        const Submissions submissions{submission("s1", "c1", "vA", c.status)};
        EXPECT_EQ(blockedVeskIds(submissions, {}).contains(QStringLiteral("vA")), c.blocks);
    }
    // Only a failed history: the vesk may enter again.
    const Submissions failed{submission("s1", "c1", "vA", "rejected"), submission("s2", "c1", "vA", "needs_changes"),
                             submission("s3", "c1", "vA", "revoked")};
    EXPECT_TRUE(blockedVeskIds(failed, {}).isEmpty());
    // An approved completion blocks; a pending one or one without a vesk does not.
    const Completions completions{completion("c1", "vB", "approved", "manual"),
                                  completion("c1", "vC", "pending", "challenge"),
                                  completion("c1", "", "approved", "manual")};
    EXPECT_EQ(blockedVeskIds(failed, completions), QStringList{QStringLiteral("vB")});
}

TEST(ChallengeSelections, AvailableVesks)
{
    const QList<VeskItem> managed{vesk("vA", "Альфа", "owner"), vesk("vB", "Бета", "admin"),
                                  vesk("vC", "Гамма", "editor")};
    struct Case {
        QList<VeskItem> vesks;
        QStringList blocked;
        bool available;
    };
    const Case cases[] = {
        {managed, {}, true},
        {managed, {QStringLiteral("vA")}, true},
        // The editor's vesk never counts.
        {managed, {QStringLiteral("vA"), QStringLiteral("vB")}, false},
        {{vesk("vC", "Гамма", "editor"), vesk("vD", "Дельта", "member")}, {}, false},
        {{}, {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hasAvailableVesk(c.vesks, c.blocked), c.available);
    }
    const QList<VeskItem> eligible = eligibleVesks(managed, {QStringLiteral("vA")});
    ASSERT_EQ(eligible.size(), 1);
    EXPECT_EQ(eligible[0].id(), QStringLiteral("vB"));
}

TEST(ChallengeSelections, ReturnedSubmissionComesFirstAndReplacesItsVesk)
{
    const Submissions former{submission("a1", "c1", "vA", "rejected"), submission("b1", "c1", "vB", "pending"),
                             submission("a2", "c1", "vA", "needs_changes")};
    const Submissions merged = mergeReturnedSubmission(former, submission("a3", "c1", "vA", "pending"));
    QStringList ids;
    for (const auto& s : merged) {
        ids.append(s.id());
    }
    EXPECT_EQ(ids, (QStringList{QStringLiteral("a3"), QStringLiteral("b1")}));
}

TEST(ChallengeSelections, CompletionCards)
{
    const Submissions submissions{submission("s1", "c1", "vA", "approved"), submission("s2", "c1", "vB", "pending")};
    const Completions completions{completion("c1", "vA", "approved", "manual"),
                                  completion("c1", "vA", "approved", "challenge"),
                                  completion("c1", "vB", "approved", "challenge")};
    QStringList keys;
    for (const auto& c : completionCards(completions, submissions)) {
        keys.append(c.veskId() + u':' + c.source());
    }
    // The manual one stays beside the approved submission; the submission's
    // own completion goes; B's stays (its submission is not approved).
    EXPECT_EQ(keys, (QStringList{QStringLiteral("vA:manual_verification"), QStringLiteral("vB:challenge_submission")}));
    EXPECT_TRUE(rewardReceived({}, {completion("c1", "vA", "approved", "manual")}));
    EXPECT_FALSE(rewardReceived({submission("s", "c1", "vA", "pending")}, {completion("c1", "vA", "pending", "manual")}));
}

TEST(ChallengeSelections, ListSelectionsKeepTheChallengesOwnEntries)
{
    const CreatorChallengeItem challenge = challengeOf(R"({"id":"c1","status":"active",
        "viewer_submissions":[{"id":"s1","challenge_id":"c1","vesk_id":"vA","status":"pending"},
                              {"id":"s2","challenge_id":"other","vesk_id":"vB","status":"pending"},
                              {"id":"s3","challenge_id":"","vesk_id":"vC","status":"pending"}],
        "viewer_completions":[{"vesk_id":"vA","source":"manual","status":"approved"},
                              {"vesk_id":"vA","source":"manual","status":"pending"},
                              {"vesk_id":"vB","source":"challenge","status":"approved","challenge_id":"other"}],
        "viewer_completion":{"vesk_id":"vD","source":"challenge","status":"approved"}})");
    // A loaded copy of s1 with another status replaces it in its place.
    const Submissions loaded{submission("s1", "c1", "vA", "approved"), submission("s9", "c1", "vZ", "pending")};
    const Submissions mine = submissionsFor(loaded, challenge);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].id(), QStringLiteral("s1"));
    EXPECT_EQ(mine[0].status(), QStringLiteral("pending"));
    EXPECT_EQ(mine[1].id(), QStringLiteral("s9"));

    const Completions completions = completionsFor(challenge);
    QStringList keys;
    for (const auto& c : completions) {
        keys.append(c.veskId() + u'/' + c.status());
    }
    // One per stable key, the later one in the earlier place; another
    // challenge's completion goes.
    EXPECT_EQ(keys, (QStringList{QStringLiteral("vA/pending"), QStringLiteral("vD/approved")}));
    ASSERT_TRUE(completionFor(challenge));
    EXPECT_EQ(completionFor(challenge)->veskId(), QStringLiteral("vA"));
}

TEST(ChallengeSelections, DetailFallsBackToTheSingleViewerSubmission)
{
    const CreatorChallengeItem challenge = challengeOf(R"({"id":"c1",
        "viewer_submissions":[{"id":"s2","challenge_id":"","vesk_id":"vB"},{"id":"s3","challenge_id":"x","vesk_id":"vC"}],
        "viewer_submission":{"id":"s1","challenge_id":"c1","vesk_id":"vA","status":"in_review"}})");
    // What the list hands over: only entries of this challenge, so none.
    const Submissions handed = submissionsFor(collectSubmissions({challenge}), challenge);
    ASSERT_EQ(handed.size(), 1u);
    const Submissions onlyForeign = submissionsFor({submission("s2", "", "vB", "pending")}, challengeOf(R"({"id":"c1"})"));
    EXPECT_TRUE(onlyForeign.empty());
    const Submissions shown = detailSubmissions(onlyForeign, challenge);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].id(), QStringLiteral("s1"));
}

TEST(ChallengeSubmissionRules, NameRule)
{
    struct Case {
        const char* typed;
        const char* title;
        const char* error;
    };
    const char* mismatch = "Название должно совпадать с названием веска VESK";
    const Case cases[] = {
        {"  Мой   Веск ", "мой веск", nullptr},
        {"МОЙ\tВЕСК", "Мой  Веск", nullptr},
        {"Мой Веск!", "Мой Веск", mismatch},
        {"МойВеск", "Мой Веск", mismatch},
        {"что угодно", "", nullptr},
        {"   ", "Мой Веск", "Укажите название на площадке"},
        {"", "", "Укажите название на площадке"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const auto error = nameRule(QString::fromUtf8(c.typed), QString::fromUtf8(c.title));
        EXPECT_EQ(error.value_or(QString()), c.error ? QString::fromUtf8(c.error) : QString());
    }
    EXPECT_EQ(normalizedChallengeName(u"  A\u00A0 B\n\nC  "), QStringLiteral("a b c"));
}

TEST(ChallengeSubmissionRules, FollowerRule)
{
    struct Case {
        const char* typed;
        const char* error;
    };
    const Case cases[] = {
        {"10000", nullptr},
        {" 10000 ", nullptr},
        {"9999", "Нужно более 9999"},
        {"0", "Нужно более 9999"},
        {"", "Укажите текущее значение"},
        {"+10000", "Укажите текущее значение"},
        {"-5", "Укажите текущее значение"},
        {"10 000", "Укажите текущее значение"},
        // 30 digits: not an integer, and no overflow.
        {"123456789012345678901234567890", "Укажите текущее значение"},
        {"9223372036854775807", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(followerRule(QString::fromUtf8(c.typed), 9999).value_or(QString()),
                  c.error ? QString::fromUtf8(c.error) : QString());
    }
}

TEST(ChallengeSubmissionRules, RequestBodyOrderAndTypes)
{
    const SubmissionValues values{.veskId = QStringLiteral("vA"),
                                  .challengeId = QStringLiteral("c1"),
                                  .platformId = QStringLiteral("youtube"),
                                  .materialUrl = QStringLiteral("https://youtu.be/x"),
                                  .externalChannelName = QStringLiteral("Альфа"),
                                  .metricClaimed = 12345};
    EXPECT_EQ(writeJson(submissionRequestBody(values, QStringLiteral("k-1"))),
              QByteArray(R"({"vesk_id":"vA","challenge_id":"c1","platform":"youtube",)"
                         R"("material_url":"https://youtu.be/x","external_channel_name":")")
                  + QStringLiteral("Альфа").toUtf8()
                  + QByteArray(R"(","required_text_confirmed":true,"metric_claimed":12345,"idempotency_key":"k-1"})"));
    const QString signature = submissionSignature(values);
    EXPECT_EQ(signature.split(QChar(u'\0')),
              (QStringList{QStringLiteral("vA"), QStringLiteral("c1"), QStringLiteral("youtube"),
                           QStringLiteral("https://youtu.be/x"), QStringLiteral("Альфа"), QStringLiteral("12345")}));
}

TEST(ChallengeSubmissionRules, AnswerReading)
{
    struct Case {
        const char* answer;
        const char* id;
    };
    const Case cases[] = {
        {R"({"submission":{"id":"s1"}})", "s1"},
        {R"({"result":{"id":"s2"}})", "s2"},
        {R"({"id":"s3","status":"pending"})", "s3"},
        {R"({"submission":null,"result":{"id":"s4"}})", "s4"},
        {R"({"submission":{"id":""}})", nullptr},
        {R"({"submission":"s5"})", nullptr},
        {R"({"status":"pending"})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        const JsonObject answer = parseJson(QByteArray(c.answer)).toObject();
        if (c.id) {
            EXPECT_EQ(readSubmissionAnswer(answer).id(), QString::fromUtf8(c.id));
            continue;
        }
        try {
            (void)readSubmissionAnswer(answer);
            ADD_FAILURE() << "accepted";
        } catch (const FormatError& error) {
            EXPECT_EQ(error.message(), QStringLiteral("invalid_submission"));
        }
    }
}

TEST(ChallengeCardModels, StatusClassesAndPills)
{
    struct Case {
        const char* submissionStatus; // "" for none
        const char* completionStatus; // "" for none
        const char* statusClass;
        const char* pill;
        const char* pillTone;
    };
    const Case cases[] = {
        {"", "", "open", "", ""},
        {"pending", "approved", "approved", "completion", "done"},
        {"rejected", "approved", "approved", "completion", "done"},
        {"needs_changes", "", "negative", "submission", "accent"},
        {"revoked", "", "negative", "submission", "accent"},
        {"approved", "", "approved", "submission", "done"},
        {"awaiting_threshold", "pending", "open", "submission", "accent"},
        {"", "pending", "open", "", ""},
    };
    const CreatorChallengeItem challenge = challengeOf(R"({"id":"c7","title":"Задание"})");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.submissionStatus) + "/" + c.completionStatus);
        std::optional<CreatorChallengeSubmission> s;
        std::optional<CreatorChallengeCompletion> k;
        if (*c.submissionStatus) {
            s = submission("s", "c7", "vA", c.submissionStatus);
        }
        if (*c.completionStatus) {
            k = completion("c7", "vA", c.completionStatus, "manual");
        }
        const QVariantMap card = missionCardModel(challenge, s, k);
        EXPECT_EQ(card.value(QStringLiteral("key")).toString(), QStringLiteral("challenge-c7"));
        EXPECT_EQ(card.value(QStringLiteral("statusClass")).toString(), QString::fromUtf8(c.statusClass));
        EXPECT_EQ(card.value(QStringLiteral("pill")).toString(), QString::fromUtf8(c.pill));
        EXPECT_EQ(card.value(QStringLiteral("pillTone")).toString(), QString::fromUtf8(c.pillTone));
    }
    // The pill of a negative submission keeps the accent.
    EXPECT_EQ(statusPillModel(submission("s", "c7", "vA", "needs_changes")).value(QStringLiteral("tone")).toString(),
              QStringLiteral("accent"));
}

TEST(ChallengeCardModels, ChecklistSteps)
{
    const auto doneFlags = [](const QVariantMap& model) {
        QList<bool> done;
        for (const QVariant& step : model.value(QStringLiteral("steps")).toList()) {
            done.append(step.toMap().value(QStringLiteral("done")).toBool());
        }
        return done;
    };
    EXPECT_EQ(doneFlags(checklistModel(std::nullopt, std::nullopt)), (QList<bool>{false, false, false, false}));
    EXPECT_EQ(doneFlags(checklistModel(submission("s", "c", "v", "pending"), std::nullopt)),
              (QList<bool>{false, false, true, false}));
    EXPECT_EQ(doneFlags(checklistModel(submission("s", "c", "v", "approved"), std::nullopt)),
              (QList<bool>{false, false, true, true}));
    // A manual completion not yet approved: still the steps.
    EXPECT_FALSE(checklistModel(std::nullopt, completion("c", "v", "pending", "manual")).value(QStringLiteral("manual")).toBool());
    const QVariantMap manual = checklistModel(std::nullopt, completion("c", "v", "approved", "manual", "Альфа"));
    EXPECT_TRUE(manual.value(QStringLiteral("manual")).toBool());
    EXPECT_EQ(manual.value(QStringLiteral("notice")).toString(),
              QStringLiteral("Галочка для веска «Альфа» выдана администратором. Отправлять материал для этого веска не нужно."));
}

} // namespace
} // namespace vesk::test
