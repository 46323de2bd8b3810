#include "core/state/vesks/saved_vesks.h"
#include "tests/core/state/vesks/vesks_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>

namespace vesk::test {
namespace {

class SavedVesksTest : public VesksFixture {
protected:
    SavedVesks saved{host};
    const QString kSavedPath = QStringLiteral("/api/social/vesks/v1/saved/");
    const QString kLegacyKey = QStringLiteral("vesk_saved_vesks_v1:id:7");
};

int uploadedCount(const RecordedRequest& request)
{
    return int(QJsonDocument::fromJson(request.body).object().value(QStringLiteral("vesk_ids")).toArray().size());
}

TEST_F(SavedVesksTest, TwoQuickTapsSendPostThenDeleteInOrderAndTheSecondDecides)
{
    service.on("POST", kSavedPath, ScriptedResponse::held(ScriptedResponse::json(200, R"({"saved":true})")));
    service.on("DELETE", kSavedPath, ScriptedResponse::json(200, R"({"saved":false})"));
    TaskProbe<bool> save(saved.toggleSavedVesk(vesk(QStringLiteral(" v1 "))));
    EXPECT_TRUE(saved.savedVeskIds().contains(QStringLiteral("v1"))); // shown at once
    ASSERT_TRUE(service.waitForHeld(1));
    TaskProbe<bool> unsave(saved.toggleSavedVesk(vesk(QStringLiteral("v1"))));
    EXPECT_FALSE(saved.savedVeskIds().contains(QStringLiteral("v1")));
    // The unsave waits for the save's answer.
    EXPECT_EQ(service.requests().size(), 1);
    service.releaseHeld();
    ASSERT_TRUE(save.wait() && unsave.wait());
    // The overtaken save changes nothing and answers the present state.
    EXPECT_FALSE(save.value());
    EXPECT_FALSE(unsave.value());
    ASSERT_EQ(service.requests().size(), 2);
    EXPECT_EQ(service.requests()[0].method, QByteArray("POST"));
    EXPECT_EQ(service.requests()[1].method, QByteArray("DELETE"));
    EXPECT_FALSE(saved.savedVeskIds().contains(QStringLiteral("v1")));
    EXPECT_EQ(saved.pendingMutations(), 0);
}

TEST_F(SavedVesksTest, TheAnswersSavedFlagDecidesTheFinalState)
{
    service.on("POST", kSavedPath, ScriptedResponse::json(200, R"({"saved":false})"));
    TaskProbe<bool> save(saved.toggleSavedVesk(vesk(QStringLiteral("v1"))));
    ASSERT_TRUE(save.wait());
    EXPECT_FALSE(save.value());
    EXPECT_FALSE(saved.isVeskSaved(vesk(QStringLiteral("v1"))));
    service.on("POST", kSavedPath, ScriptedResponse::json(200, R"({"saved":"yes"})"));
    TaskProbe<bool> again(saved.toggleSavedVesk(vesk(QStringLiteral("v1"))));
    ASSERT_TRUE(again.wait());
    EXPECT_TRUE(again.value()); // not a boolean: the requested state
}

TEST_F(SavedVesksTest, AFailedUnsavePutsTheVeskBackAndShowsTheErrorText)
{
    service.on("POST", kSavedPath, ScriptedResponse::json(200, "{}"));
    ASSERT_TRUE(blockingWait(saved.toggleSavedVesk(vesk(QStringLiteral("v1")))));
    service.on("DELETE", kSavedPath, ScriptedResponse::json(500, R"({"detail":"nope"})"));
    TaskProbe<bool> unsave(saved.toggleSavedVesk(vesk(QStringLiteral("v1"))));
    ASSERT_TRUE(unsave.wait());
    EXPECT_TRUE(unsave.value());
    EXPECT_TRUE(saved.savedVeskIds().contains(QStringLiteral("v1")));
    EXPECT_EQ(host.error(), std::optional<QString>(QStringLiteral("TolvaneApiException(500): nope")));
}

TEST_F(SavedVesksTest, ARequestQueuedAcrossAnAccountSwitchIsNeverSent)
{
    service.on("POST", kSavedPath, ScriptedResponse::held(ScriptedResponse::json(200, "{}")));
    const AppAccountBoundary boundary = host.captureAccountBoundary();
    TaskProbe<JsonObject> first(saved.queueSavedVeskMutation(QStringLiteral("v1"), true, boundary));
    TaskProbe<JsonObject> second(saved.queueSavedVeskMutation(QStringLiteral("v1"), false, boundary));
    ASSERT_TRUE(service.waitForHeld(1));
    switchAccount();
    service.releaseHeld();
    ASSERT_TRUE(first.wait() && second.wait());
    EXPECT_EQ(second.errorText(), QStringLiteral("TolvaneApiException(0): stale_auth_context"));
    EXPECT_EQ(service.requests().size(), 1);
}

TEST_F(SavedVesksTest, LegacyIdsUploadInChunksOf200BeforeTheDownloadAndTheDeviceListGoes)
{
    QStringList legacy;
    for (int i = 0; i < 250; ++i) {
        legacy.append(QStringLiteral(" l%1 ").arg(i, 3, 10, QLatin1Char('0')));
    }
    legacy.append(QStringLiteral("  "));
    host.prefs().values.insert(kLegacyKey, legacy);
    blockingWait(saved.loadSavedVeskPrefs(host.preferences()));
    EXPECT_EQ(saved.legacyDeviceIds().size(), 250);
    EXPECT_EQ(saved.savedVeskIds().size(), 250);

    service.on("POST", QStringLiteral("/api/social/vesks/saved/sync/"), ScriptedResponse::json(200, "{}"));
    service.enqueue("GET", QStringLiteral("/api/social/vesks/saved/"),
                    ScriptedResponse::json(200, R"({"saved_vesk_ids":["a"," b ",""],"results":[{"vesk":{"id":"x"}}],"has_more":true})"));
    service.enqueue("GET", QStringLiteral("/api/social/vesks/saved/"),
                    ScriptedResponse::json(200, R"({"saved_vesk_ids":[],"results":[{"vesk":{"id":" c "}},{"vesk":{}}],"has_more":true})"));
    service.enqueue("GET", QStringLiteral("/api/social/vesks/saved/"),
                    ScriptedResponse::json(200, R"({"results":[],"has_more":true})"));
    blockingWait(saved.loadSavedVesks());
    const QList<RecordedRequest>& requests = service.requests();
    ASSERT_EQ(requests.size(), 5);
    EXPECT_EQ(uploadedCount(requests[0]), 200);
    EXPECT_EQ(uploadedCount(requests[1]), 50);
    EXPECT_EQ(requests[2].query.queryItemValue(QStringLiteral("offset")), QStringLiteral("0"));
    EXPECT_EQ(requests[2].query.queryItemValue(QStringLiteral("limit")), QStringLiteral("100"));
    // The step is the number of rows when there are rows.
    EXPECT_EQ(requests[3].query.queryItemValue(QStringLiteral("offset")), QStringLiteral("1"));
    EXPECT_EQ(requests[4].query.queryItemValue(QStringLiteral("offset")), QStringLiteral("3"));
    EXPECT_EQ(saved.savedVeskIds(), QSet<QString>({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_FALSE(host.prefs().values.contains(kLegacyKey));
    EXPECT_TRUE(saved.legacyDeviceIds().isEmpty());
}

TEST_F(SavedVesksTest, ARefreshWithoutADeviceListKeepsTheSavedMarksAndUploadsNothing)
{
    service.on("GET", QStringLiteral("/api/social/vesks/saved/"), ScriptedResponse::json(200, R"({"saved_vesk_ids":["v1","v2"]})"));
    blockingWait(saved.loadSavedVesks());
    ASSERT_EQ(saved.savedVeskIds().size(), 2);
    blockingWait(saved.loadSavedVeskPrefs(host.preferences()));
    EXPECT_EQ(saved.savedVeskIds(), QSet<QString>({QStringLiteral("v1"), QStringLiteral("v2")}));
    service.on("DELETE", kSavedPath, ScriptedResponse::json(200, "{}"));
    EXPECT_FALSE(blockingWait(saved.toggleSavedVesk(vesk(QStringLiteral("v1"))))); // an unsave, not a save
    blockingWait(saved.loadSavedVesks());
    for (const RecordedRequest& request : service.requests()) {
        EXPECT_NE(request.path, QStringLiteral("/api/social/vesks/saved/sync/"));
    }
}

TEST_F(SavedVesksTest, AFailedLoadKeepsTheSetAndTheDeviceListAndAnInvalidSessionPassesOn)
{
    host.prefs().values.insert(kLegacyKey, QStringList{QStringLiteral("l1")});
    blockingWait(saved.loadSavedVeskPrefs(host.preferences()));
    service.on("POST", QStringLiteral("/api/social/vesks/saved/sync/"), ScriptedResponse::json(500, R"({"detail":"busy"})"));
    TaskProbe<void> failed(saved.loadSavedVesks());
    ASSERT_TRUE(failed.wait());
    EXPECT_FALSE(failed.failed());
    EXPECT_EQ(host.error(), std::optional<QString>(QStringLiteral("TolvaneApiException(500): busy")));
    EXPECT_EQ(saved.savedVeskIds(), QSet<QString>({QStringLiteral("l1")}));
    EXPECT_TRUE(host.prefs().values.contains(kLegacyKey));

    service.on("POST", QStringLiteral("/api/social/vesks/saved/sync/"), ScriptedResponse::json(401, R"({"detail":"expired"})"));
    TaskProbe<void> unauthorised(saved.loadSavedVesks());
    ASSERT_TRUE(unauthorised.wait());
    EXPECT_EQ(unauthorised.errorText(), QStringLiteral("TolvaneApiException(401): expired"));

    host.signOut();
    blockingWait(saved.loadSavedVesks());
    EXPECT_TRUE(saved.savedVeskIds().isEmpty());
}

TEST_F(SavedVesksTest, ALoadWhoseAccountChangedLeavesTheNewAccountAlone)
{
    service.on("GET", QStringLiteral("/api/social/vesks/saved/"),
               ScriptedResponse::held(ScriptedResponse::json(200, R"({"saved_vesk_ids":["old"]})")));
    TaskProbe<void> load(saved.loadSavedVesks());
    ASSERT_TRUE(service.waitForHeld(1));
    switchAccount();
    service.releaseHeld();
    ASSERT_TRUE(load.wait());
    EXPECT_FALSE(load.failed());
    EXPECT_TRUE(saved.savedVeskIds().isEmpty());
    EXPECT_FALSE(host.error().has_value());
}

TEST_F(SavedVesksTest, AnIdReachesThePathAsOneEncodedSegment)
{
    service.on("POST", QStringLiteral("*"), ScriptedResponse::json(200, R"({"saved":true})"));
    EXPECT_TRUE(blockingWait(saved.toggleSavedVesk(vesk(QStringLiteral("a/b?c")))));
    ASSERT_EQ(service.requests().size(), 1);
    EXPECT_EQ(service.requests()[0].rawPath, QByteArray("/api/social/vesks/a%2Fb%3Fc/saved/"));
    // ".." can name no vesk: refused before any request, the toggle taken back.
    EXPECT_FALSE(blockingWait(saved.toggleSavedVesk(vesk(QStringLiteral("..")))));
    EXPECT_EQ(service.requests().size(), 1);
    EXPECT_FALSE(saved.savedVeskIds().contains(QStringLiteral("..")));
    EXPECT_TRUE(host.error().has_value());
}

TEST_F(SavedVesksTest, TogglesThatSendNothing)
{
    EXPECT_FALSE(blockingWait(saved.toggleSavedVesk(vesk(QStringLiteral("  ")))));
    host.signOut();
    EXPECT_FALSE(blockingWait(saved.toggleSavedVesk(vesk(QStringLiteral("v1")))));
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_TRUE(saved.savedVeskIds().isEmpty());
}

} // namespace
} // namespace vesk::test
