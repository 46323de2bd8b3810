#include "tests/tools/sandbox/sandbox_fixture.h"

#include "core/state/app_state.h"
#include "core/state/vesks/neutral_app_state_vesks.h"
#include "core/util/async/blocking_wait.h"
#include "features/challenges/challenge_card_models.h"
#include "features/challenges/challenge_submission_screen_state.h"
#include "features/challenges/challenges_screen_state.h"

#include <QSignalSpy>

namespace vesk::test {
namespace {

using namespace Qt::StringLiterals;

VeskItem travel()
{
    VeskItem::Fields fields;
    fields.id = u"v-travel"_s;
    fields.title = u"Путешествия по России"_s;
    fields.viewerRole = u"owner"_s;
    return VeskItem(std::move(fields));
}

// The demo challenges reach the list with the demo vesk's history, and a
// submission is accepted once per vesk while it is under review.
TEST_F(SandboxTest, TheDemoChallengesAndASubmission)
{
    startSandbox();
    startClient();
    ASSERT_TRUE(waitHome(RootHome::EmailAuth));
    ASSERT_TRUE(signInByCode(u"anna@vesk.sandbox.test"_s)) << state().authMessage().toStdString();
    ASSERT_TRUE(waitHome(RootHome::Shell));

    ChallengesScreenState list;
    list.setAppState(&state());
    blockingWait(list.load());
    ASSERT_TRUE(list.error().isEmpty()) << list.error().toStdString();
    // The closed challenge is not offered.
    ASSERT_EQ(list.challengeCount(), 2);
    const QVariantList cards = list.cards();
    EXPECT_EQ(cards[0].toMap().value(u"pillLabel"_s).toString(), u"Нужны исправления"_s);
    EXPECT_EQ(cards[1].toMap().value(u"pill"_s).toString(), u"completion"_s);

    auto* vesks = dynamic_cast<NeutralAppStateVesks*>(&state().vesks());
    ASSERT_NE(vesks, nullptr);
    vesks->manageable = {travel()};
    const auto sendFor = [&](ChallengeSubmissionScreenState& form) {
        form.setAppState(&state());
        form.setValues(challengeRouteValue({list.challenges()[0], {}, {}}));
        form.start();
        form.selectPlatform(u"telegram"_s);
        form.setMetricClaimed(u"2500"_s);
        form.setMaterialUrl(u"https://t.me/travel_russia/42"_s);
        form.setNameConfirmed(true);
        form.setRequiredTextConfirmed(true);
        form.setLinkConfirmed(true);
        blockingWait(form.send());
    };
    ChallengeSubmissionScreenState first;
    QSignalSpy closed(&first, &ChallengeSubmissionScreenState::submitted);
    sendFor(first);
    ASSERT_EQ(closed.size(), 1) << first.error().toStdString();
    const auto created = challengeSubmissionOf(closed[0][0]);
    ASSERT_TRUE(created);
    EXPECT_EQ(created->status(), u"pending"_s);
    EXPECT_EQ(created->veskTitle(), u"Путешествия по России"_s);

    ChallengeSubmissionScreenState second;
    sendFor(second);
    EXPECT_EQ(second.error(), u"Для этого веска уже есть заявка на проверке."_s);
    EXPECT_EQ(requestLog().count(u"/social/creator/challenge-submissions/"_s), 2);
}

} // namespace
} // namespace vesk::test
