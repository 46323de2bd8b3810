#include "core/challenges/creator_challenge_item.h"
#include "core/challenges/creator_challenge_material_url.h"
#include "core/json/json_parser.h"

#include <gtest/gtest.h>

#include <QByteArray>

using namespace vesk;

namespace {

JsonObject jo(const char* json)
{
    return parseJson(QByteArray(json)).toObject();
}

QStringList ids(const std::vector<CreatorChallengeItem>& items)
{
    QStringList out;
    for (const CreatorChallengeItem& item : items) {
        out.append(item.challengeId());
    }
    return out;
}

TEST(ParseCreatorChallenges, FeatureFlagAndEntries)
{
    const struct {
        const char* json;
        QStringList ids;
    } cases[] = {
        {R"({"enabled":"true","results":[{"id":"a"}]})", {}},
        {R"({"enabled":false,"challenges_enabled":true,"results":[{"id":"a"}]})", {}},
        {R"({"enabled":null,"challenges_enabled":true,"results":[{"id":"a"}]})", {}},
        {R"({"results":[{"id":"a"}]})", {}},
        {R"({"challenges_enabled":true,"items":[{"id":"a"}]})", {QStringLiteral("a")}},
        {R"({"enabled":1,"results":[{"id":"a"}]})", {}},
        {R"({"enabled":true,"results":{"id":"a"},"items":[{"id":"b"}]})", {}},
        {R"({"enabled":true,"results":null,"data":[{"id":"d"}]})", {QStringLiteral("d")}},
        {R"({"enabled":true,"results":[{"id":"a","status":"Active"},{"id":"b","status":"closed"},{"id":" "},
            {"id":"c","platforms":[]},7,{"id":"e","platforms":{"vk":{}}},{"id":"f"}]})",
         {QStringLiteral("a"), QStringLiteral("f")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(ids(parseCreatorChallenges(jo(c.json))), c.ids);
    }
}

TEST(CreatorChallengeItem, DefaultsTextsAndBadge)
{
    const CreatorChallengeItem item = CreatorChallengeItem::fromJson(jo(R"({"id":5})"));
    EXPECT_EQ(item.challengeId(), QStringLiteral("5"));
    EXPECT_EQ(item.title(), QStringLiteral("Расскажите о своём веске в VESK"));
    EXPECT_EQ(item.description(), QStringLiteral("Опубликуйте рекламный материал на одной из площадок."));
    EXPECT_EQ(item.status(), QStringLiteral("active"));
    EXPECT_EQ(item.platforms().size(), 6u);
    EXPECT_EQ(item.platforms()[0].platformId(), QStringLiteral("instagram"));
    EXPECT_EQ(item.platforms()[5].threshold(), 2000);
    EXPECT_TRUE(item.badgeAssetUrl().isEmpty());
    EXPECT_TRUE(item.canSubmit());

    const QString fresh = QStringLiteral("Я веду веск/канал в соцсети VESK. Скачать можно здесь: https://web.vesk.test/#download");
    const QString legacy = QStringLiteral("Я веду веск/канал в соцсети VESK. Скачать можно здесь: https://web.vesk.test/");
    EXPECT_EQ(item.requiredText(), fresh);
    EXPECT_EQ(challenges::challengeRequiredText(JsonValue(QStringLiteral("  "))), fresh);
    EXPECT_EQ(challenges::challengeRequiredText(JsonValue(legacy)), fresh);
    EXPECT_EQ(challenges::challengeRequiredText(JsonValue(QStringLiteral("  Свой текст  "))), QStringLiteral("Свой текст"));
    EXPECT_EQ(CreatorChallengeItem::fromJson(jo(R"({"required_text":null,"approved_text":"Утверждено"})")).requiredText(),
              QStringLiteral("Утверждено"));

    EXPECT_EQ(CreatorChallengeItem::fromJson(jo(R"({"badge_url":"https://cdn.vesk.test/badge.png"})")).badgeAssetUrl(),
              QStringLiteral("https://cdn.vesk.test/badge.png"));
    EXPECT_TRUE(CreatorChallengeItem::fromJson(jo(R"({"badge_asset_url":"http://cdn.vesk.test/b.png"})")).badgeAssetUrl().isEmpty());
    EXPECT_TRUE(CreatorChallengeItem::fromJson(jo(R"({"plaque_url":"https://evil.test/b.png"})")).badgeAssetUrl().isEmpty());
}

TEST(CreatorChallengePlatform, RulesAsMapAndList)
{
    const CreatorChallengeItem item = CreatorChallengeItem::fromJson(jo(R"({"id":"c","platforms":{"YouTube":
        {"id":"ignored","threshold":10001,"content_kind":"video","badge_required":true,"metric_kind":"subscribers"},
        "twitch":{}, "vk":"x"}})"));
    ASSERT_EQ(item.platforms().size(), 1u);
    const CreatorChallengePlatform& yt = item.platforms()[0];
    EXPECT_EQ(yt.platformId(), QStringLiteral("youtube"));
    EXPECT_EQ(yt.label(), QStringLiteral("YouTube"));
    EXPECT_EQ(yt.threshold(), 10000);
    EXPECT_EQ(yt.format(), QStringLiteral("video"));
    EXPECT_TRUE(yt.badgeRequired());
    EXPECT_EQ(yt.metric(), QStringLiteral("followers"));
    EXPECT_EQ(yt.thresholdLabel(), QStringLiteral("Более 10 000 подписчиков"));
    EXPECT_EQ(yt.formatLabel(), QStringLiteral("Видео с утверждённым текстом, ссылкой и плашкой VESK"));
    EXPECT_TRUE(yt.acceptedHosts().contains(QStringLiteral("youtu.be")));

    const char* base = R"("id":"youtube","threshold":10001,"content_kind":"video","badge_required":true,"metric_kind":"followers")";
    const auto one = [&](const char* change) {
        const QByteArray json = QByteArray(R"({"id":"c","platforms":[{)") + base + change + "}]}";
        return CreatorChallengeItem::fromJson(parseJson(json).toObject()).platforms().size();
    };
    EXPECT_EQ(one(""), 1u);
    EXPECT_EQ(one(R"(,"badge_required":"true")"), 0u);
    EXPECT_EQ(one(R"(,"threshold":1)"), 0u);
    EXPECT_EQ(one(R"(,"threshold":null)"), 0u);
    EXPECT_EQ(one(R"(,"content_kind":"story")"), 0u);
    EXPECT_EQ(one(R"(,"metric_kind":"views")"), 0u);
    EXPECT_EQ(one(R"(,"id":"myspace")"), 0u);
    EXPECT_EQ(one(R"(,"content_kind":"Clip","metric_kind":"Audience","threshold":"2")"), 1u);

    const CreatorChallengeItem vk = CreatorChallengeItem::fromJson(jo(R"({"id":"c","platform_rules":[
        {"platform":"vk","threshold":500,"content_kind":"post","badge_required":false,"metric_kind":"followers"},
        {"code":"VKontakte","threshold":900,"content_kind":"post","badge_required":false,"metric_kind":"followers"},
        {"platform":"Tik-Tok","threshold":50,"content_kind":"publication","badge_required":false,"metric_kind":"follower"}]})"));
    ASSERT_EQ(vk.platforms().size(), 2u);
    EXPECT_EQ(vk.platforms()[0].threshold(), 499);
    EXPECT_EQ(vk.platforms()[1].platformId(), QStringLiteral("tiktok"));
    EXPECT_EQ(vk.platforms()[1].format(), QStringLiteral("post"));
    EXPECT_EQ(vk.platforms()[1].formatLabel(), QStringLiteral("Рекламный пост с утверждённым текстом"));

    // A key present with null counts as present: no built-in fallback.
    EXPECT_TRUE(CreatorChallengeItem::fromJson(jo(R"({"platforms":null})")).platforms().empty());
    EXPECT_TRUE(CreatorChallengeItem::fromJson(jo(R"({"platforms":[]})")).platforms().empty());
}

TEST(CreatorChallengeItem, CanSubmitNeedsABadgeForBadgePlatforms)
{
    const char* rules = R"("platforms":[
        {"id":"tiktok","threshold":10001,"content_kind":"video","badge_required":true,"metric_kind":"followers"},
        {"id":"youtube","threshold":10001,"content_kind":"video","badge_required":true,"metric_kind":"followers"}])";
    const auto item = [&](const char* extra) {
        return CreatorChallengeItem::fromJson(
            parseJson(QByteArray("{") + rules + extra + "}").toObject());
    };
    EXPECT_FALSE(item("").canSubmit());
    EXPECT_TRUE(item(R"(,"badge_asset_url":"https://cdn.vesk.test/b.png")").canSubmit());
    EXPECT_FALSE(item(R"(,"badge_asset_url":"https://cdn.vesk.test/b.png","status":"closed")").canSubmit());
    EXPECT_TRUE(CreatorChallengeItem::fromJson(jo(R"({"id":"x"})")).canSubmit());
}

TEST(CreatorChallengeSubmission, StatusesLabelsAndBlocking)
{
    struct Case {
        const char* json;
        const char* status;
        const char* label;
        bool blocks;
    };
    const Case cases[] = {
        {R"({"status":"Under-Review"})", "in_review", "На ручной проверке", true},
        {R"({"status":"paused"})", "paused", "Статус уточняется", false},
        {R"({"status":"rejected"})", "rejected", "Отклонено", false},
        {R"({"status":"changes_required"})", "needs_changes", "Нужны исправления", false},
        {R"({"status":null,"moderation":{"status":"accepted"}})", "approved", "Выполнено", true},
        {R"({"review":{"status":"declined"}})", "rejected", "Отклонено", false},
        {R"({"review_status":"queued"})", "pending", "Заявка отправлена", true},
        {R"({})", "pending", "Заявка отправлена", true},
        {R"({"status":"awaiting-threshold"})", "awaiting_threshold", "Ожидается достижение порога", true},
        {R"({"status":"REVOKED"})", "revoked", "Результат отозван", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const CreatorChallengeSubmission s = CreatorChallengeSubmission::fromJson(jo(c.json));
        EXPECT_EQ(s.status(), QString::fromUtf8(c.status));
        EXPECT_EQ(s.statusLabel(), QString::fromUtf8(c.label));
        EXPECT_EQ(s.blocksNewSubmission(), c.blocks);
    }
    const CreatorChallengeSubmission s = CreatorChallengeSubmission::fromJson(jo(R"({"id":" s1 ",
        "challenge":{"id":"c1"},"vesk":{"id":9,"name":"Веск"},"review":{"note":"Нет плашки"},"comment_from_moderator":"x"})"));
    EXPECT_EQ(s.id(), QStringLiteral("s1"));
    EXPECT_EQ(s.challengeId(), QStringLiteral("c1"));
    EXPECT_EQ(s.veskId(), QStringLiteral("9"));
    EXPECT_EQ(s.veskTitle(), QStringLiteral("Веск"));
    EXPECT_EQ(s.reviewReason(), QStringLiteral("Нет плашки"));
}

TEST(CreatorChallengeCompletion, SourcesKeysAndLists)
{
    const CreatorChallengeCompletion manual =
        CreatorChallengeCompletion::fromJson(jo(R"({"vesk_id":"v","source":"admin-verification","status":"approved"})"),
                                             QStringLiteral("c9"));
    EXPECT_EQ(manual.source(), QStringLiteral("manual_verification"));
    EXPECT_EQ(manual.statusLabel(), QStringLiteral("Выполнено — галочка выдана администратором"));
    EXPECT_EQ(manual.challengeId(), QStringLiteral("c9"));
    EXPECT_EQ(manual.stableKey(), QStringLiteral("c9:v:manual_verification:"));
    EXPECT_TRUE(manual.blocksNewSubmission());
    const CreatorChallengeCompletion nested = CreatorChallengeCompletion::fromJson(
        jo(R"({"vesk":{"id":"v"},"source":"Submission","submission":{"id":"s7"},"status":"pending"})"), QString());
    EXPECT_EQ(nested.submissionId(), QStringLiteral("s7"));
    EXPECT_EQ(nested.statusLabel(), QStringLiteral("Выполнено"));
    EXPECT_FALSE(nested.blocksNewSubmission());

    const CreatorChallengeItem item = CreatorChallengeItem::fromJson(jo(R"({"id":"c1",
        "viewer_submissions":[{"id":"s1","status":"pending"},{"status":"approved"},"x"],
        "viewer_submission":{"id":"s1","status":"approved"},
        "viewer_completions":[{"vesk_id":"v1","source":"manual"},{"vesk_id":"v2","source":"other"},{"source":"manual"}],
        "viewer_completion":{"vesk_id":"v1","source":"manual_verification"}})"));
    ASSERT_EQ(item.submissions().size(), 1u);
    EXPECT_EQ(item.submissions()[0].status(), QStringLiteral("pending"));
    ASSERT_TRUE(item.submission());
    EXPECT_EQ(item.submission()->status(), QStringLiteral("approved"));
    ASSERT_EQ(item.completions().size(), 1u);
    EXPECT_EQ(item.completions()[0].challengeId(), QStringLiteral("c1"));
    ASSERT_TRUE(item.completion());

    const CreatorChallengeItem appended = CreatorChallengeItem::fromJson(jo(R"({"id":"c1",
        "submission":{"id":"s2"},"viewer_completion":{"vesk_id":"v3","source":"challenge"}})"));
    EXPECT_EQ(appended.submissions().size(), 1u);
    EXPECT_EQ(appended.completions().size(), 1u);
    EXPECT_FALSE(CreatorChallengeItem::fromJson(jo(R"({"viewer_status":"pending"})")).submission());
    // An empty-id single submission is kept as the record's but not listed.
    const CreatorChallengeItem anonymous = CreatorChallengeItem::fromJson(jo(R"({"viewer_submission":{"status":"x"}})"));
    EXPECT_TRUE(anonymous.submission());
    EXPECT_TRUE(anonymous.submissions().empty());
    const CreatorChallengeItem partial =
        CreatorChallengeItem::fromJson(jo(R"({"viewer_completion":{"vesk_id":"v","source":"other"}})"));
    EXPECT_TRUE(partial.completion());
    EXPECT_TRUE(partial.completions().empty());
}

CreatorChallengePlatform builtIn(const char* id)
{
    return *challenges::platformMetadata(QString::fromUtf8(id));
}

TEST(ValidateCreatorChallengeMaterialUrl, StepsAndPlatformRules)
{
    const char* secure = "Нужна полная защищённая ссылка HTTPS";
    const char* video = "Укажите ссылку на конкретное видео";
    const char* post = "Укажите ссылку на конкретный пост";
    struct Case {
        const char* platform;
        const char* link;
        const char* message;  // nullptr: accepted
    };
    const Case cases[] = {
        {"instagram", "   ", "Вставьте URL опубликованного материала"},
        {"instagram", "http://instagram.com/p/abc", secure},
        {"instagram", "https://instagram.com:8443/p/abc", secure},
        {"instagram", "https://user@instagram.com/p/abc", secure},
        {"instagram", "https:///p/abc", secure},
        {"instagram", "https://instagram.com:443/p/abc", nullptr},
        {"instagram", "https://youtube.com/watch?v=x", "Ссылка должна вести на Instagram"},
        {"instagram", "https://WWW.INSTAGRAM.COM/p/abc", nullptr},
        {"instagram", "https://www.www.instagram.com/p/abc", "Ссылка должна вести на Instagram"},
        {"instagram", "https://instagram.com/reel/xyz/", nullptr},
        {"instagram", "https://instagram.com/someone", post},
        {"instagram", "  https://instagram.com/p/abc  ", nullptr},
        {"youtube", "https://www.youtube.com/watch?v=dQw4w9WgXcQ", nullptr},
        {"youtube", "https://youtube.com/watch?v=%20", video},
        {"youtube", "https://youtube.com/watch", video},
        {"youtube", "https://m.youtube.com/shorts/abc", nullptr},
        {"youtube", "https://youtube.com/live/abc", nullptr},
        {"youtube", "https://youtube.com/@channel", video},
        {"youtube", "https://youtu.be/dQw4w9WgXcQ", nullptr},
        {"youtube", "https://youtu.be/", video},
        {"tiktok", "https://tiktok.com/@user/video/123", nullptr},
        {"tiktok", "https://tiktok.com/@user/video", video},
        {"tiktok", "https://m.tiktok.com/t/ZSabc", nullptr},
        {"tiktok", "https://vm.tiktok.com/ZSabc", "Ссылка должна вести на TikTok"},
        {"telegram", "https://t.me/channel/123", nullptr},
        {"telegram", "https://telegram.me/channel/abc", post},
        {"telegram", "https://t.me/123", post},
        {"vk", "https://vk.com/wall-1_2", nullptr},
        {"vk", "https://m.vk.com/wall12", post},
        {"twitch", "https://clips.twitch.tv/SlugName", nullptr},
        {"twitch", "https://twitch.tv/videos/123", nullptr},
        {"twitch", "https://twitch.tv/user/clip/Slug", nullptr},
        {"twitch", "https://twitch.tv/user", post},
        {"twitch", "https://www.twitch.tv/user/clip", post},
        {"vk", "https://vk.com/%77all-1_2", nullptr},
        {"vk", "not a url at all %zz", secure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.platform) + " " + c.link);
        const auto message = validateCreatorChallengeMaterialUrl(QString::fromUtf8(c.link), builtIn(c.platform));
        if (c.message) {
            ASSERT_TRUE(message);
            EXPECT_EQ(message->toStdString(), std::string(c.message));
        } else {
            EXPECT_FALSE(message) << message->toStdString();
        }
    }
}

} // namespace
