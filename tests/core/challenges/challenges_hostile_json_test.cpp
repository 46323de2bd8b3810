#include "core/challenges/creator_challenge_item.h"
#include "core/challenges/creator_challenge_material_url.h"

#include "tests/core/hostile_json.h"

#include <gtest/gtest.h>

using namespace vesk;

namespace {

void exercise(const JsonObject& j)
{
    const std::vector<CreatorChallengeItem> items = parseCreatorChallenges(j);
    const CreatorChallengeItem item = CreatorChallengeItem::fromJson(j);
    static_cast<void>(item.canSubmit());
    for (const CreatorChallengeSubmission& s : item.submissions()) {
        static_cast<void>(s.statusLabel());
    }
    const std::vector<CreatorChallengePlatform> platforms = builtInChallengePlatforms();
    for (const JsonObject::Entry& e : j) {
        if (e.value.isString()) {
            for (const CreatorChallengePlatform& p : platforms) {
                static_cast<void>(validateCreatorChallengeMaterialUrl(e.value.toString(), p));
            }
        }
    }
    EXPECT_LE(items.size(), 1000u);
}

TEST(ChallengesHostileJson, RandomObjectsNeverThrow)
{
    test::HostileJson random(1119);
    for (int i = 0; i < 3000; ++i) {
        const JsonObject j = random.object();
        ASSERT_NO_THROW(exercise(j)) << i;
        JsonObject wrapped = j;
        wrapped.insert(QStringLiteral("enabled"), true);
        wrapped.insert(QStringLiteral("results"), JsonArray{JsonValue(j), JsonValue(j)});
        wrapped.insert(QStringLiteral("platforms"), JsonArray{JsonValue(j)});
        wrapped.insert(QStringLiteral("viewer_submissions"), JsonArray{JsonValue(j)});
        wrapped.insert(QStringLiteral("viewer_completion"), j);
        ASSERT_NO_THROW(exercise(wrapped)) << i;
    }
}

} // namespace
