#include "core/json/json_parser.h"
#include "core/json/json_value.h"
#include "core/util/async/blocking_wait.h"
#include "features/legal/legal_reconsent_gate_state.h"
#include "features/legal/legal_reconsent_screen_state.h"
#include "shared/navigation/tolvane_navigator.h"
#include "tests/app/wiring/wiring_fixture.h"
#include "tests/support/wait_until.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace vesk::test {
namespace {

const QString kAcceptances = QStringLiteral("/api/legal/acceptances/");
const QString kWallet = QStringLiteral("/api/wallet/");

ScriptedResponse json(const QByteArray& body, int status = 200)
{
    return ScriptedResponse::json(status, body);
}

// Documents that must be accepted again, as the service lists them.
QByteArray requirementOf(const QByteArray& documents, const QByteArray& required)
{
    return R"({"enforcement_enabled":true,"documents":)" + documents + R"(,"required":)" + required + "}";
}

const QByteArray kMixed = requirementOf(
    R"([{"slug":"terms-of-use","version":"4","status":"published"},{"slug":"privacy-policy","version":"2","status":"published"},
        {"slug":"personal-data-consent","version":"1","status":"published"}])",
    R"([{"slug":"terms-of-use","version":"4"},{"slug":"privacy-policy","version":"2"},{"slug":"personal-data-consent","version":"1"}])");

const QByteArray kConsentsOnly = requirementOf(
    R"([{"slug":"personal-data-consent","version":"1"},{"slug":"marketing-consent","version":"3"}])",
    R"([{"slug":"personal-data-consent","version":"1"},{"slug":"marketing-consent","version":"3"}])");

// The real root over a signed-in account that the service refuses until
// the documents are accepted again, shown with app/Main.qml.
class LegalGate : public WiringTest {
protected:
    void block(const QByteArray& requirement)
    {
        // Below the first bound build: requests need no backend binding.
        start(101);
        ASSERT_TRUE(waitLoaded());
        api.on("GET", QStringLiteral("/api/profile/"), json(R"({"id":"42","username":"ivan"})"));
        api.on("GET", kWallet, json(R"({"detail":"legal_acceptance_required"})", 403));
        api.on("GET", kAcceptances, json(requirement));
        api.on("POST", kAcceptances, json("{}"));
        api.on("POST", QStringLiteral("/api/auth/logout/"), json("{}"));
        root->signIn(QStringLiteral("tok"), QStringLiteral("42"));
        blockingWait(root->state().refreshRemote());
        ASSERT_TRUE(root->state().legalAccessBlocked());
        ASSERT_TRUE(showRoot());
        const bool appeared = waitShown(QStringLiteral("legal-reconsent-screen"));
        if (!appeared) {
            QQuickItem* gate = qml->findItem(QStringLiteral("legal-reconsent-gate"));
            auto* model = gate ? qobject_cast<LegalReconsentGateState*>(gate->property("gateState").value<QObject*>()) : nullptr;
            ADD_FAILURE() << "gate " << (gate ? "found" : "missing") << " status "
                          << (model ? model->status().toStdString() : std::string("none"));
        }
        ASSERT_TRUE(appeared);
    }

    [[nodiscard]] LegalReconsentScreenState* screen() const
    {
        QQuickItem* item = qml->findItem(QStringLiteral("legal-reconsent-screen"));
        return item ? qobject_cast<LegalReconsentScreenState*>(item->property("screenState").value<QObject*>()) : nullptr;
    }

    [[nodiscard]] bool shown(const QString& name) const
    {
        QQuickItem* item = qml->findItem(name);
        return item && item->isVisible();
    }

    [[nodiscard]] bool enabled(const QString& name) const
    {
        QQuickItem* item = qml->findItem(name);
        return item && item->isEnabled();
    }

    bool tick(const QString& name)
    {
        root->endFrame();
        return qml->click(name);
    }

    [[nodiscard]] int requests(const QByteArray& method, const QString& path) const
    {
        int count = 0;
        for (const RecordedRequest& request : api.requestsTo(path)) {
            count += request.method == method ? 1 : 0;
        }
        return count;
    }
};

TEST_F(LegalGate, OnlySeparateConsentsNeedEveryBoxTicked)
{
    block(kConsentsOnly);
    EXPECT_FALSE(shown(QStringLiteral("legal-reconsent-general")));
    EXPECT_FALSE(shown(QStringLiteral("legal-reconsent-general-link")));
    EXPECT_FALSE(enabled(QStringLiteral("legal-reconsent-continue")));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-consent-personal-data-consent")));
    EXPECT_FALSE(enabled(QStringLiteral("legal-reconsent-continue")));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-consent-marketing-consent")));
    EXPECT_TRUE(waitUntil([&] { return enabled(QStringLiteral("legal-reconsent-continue")); }));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-consent-marketing-consent")));
    EXPECT_TRUE(waitUntil([&] { return !enabled(QStringLiteral("legal-reconsent-continue")); }));
    EXPECT_TRUE(shown(QStringLiteral("legal-reconsent-consent-link-marketing-consent")));
}

TEST_F(LegalGate, ContinueSendsEveryDocumentInOrderAndARefreshLeavesTheGate)
{
    block(kMixed);
    EXPECT_TRUE(shown(QStringLiteral("legal-reconsent-general")));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-general")));
    EXPECT_FALSE(enabled(QStringLiteral("legal-reconsent-continue")));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-consent-personal-data-consent")));
    ASSERT_TRUE(waitUntil([&] { return enabled(QStringLiteral("legal-reconsent-continue")); }));
    // The service lets the account in once the documents are stored.
    api.on("GET", kWallet, json("{}"));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-continue")));
    ASSERT_TRUE(waitUntil([&] { return requests("POST", kAcceptances) == 1; }));
    EXPECT_EQ(api.requestsTo(kAcceptances).last().body,
              QByteArray(R"({"context":"mandatory_reconsent","acceptances":[)"
                         R"({"slug":"terms-of-use","version":"4","action":"accept"},)"
                         R"({"slug":"privacy-policy","version":"2","action":"acknowledge"},)"
                         R"({"slug":"personal-data-consent","version":"1","action":"accept"}]})"));
    EXPECT_TRUE(waitUntil([&] { return !root->state().legalAccessBlocked() && root->root->homeName() != u"legal-reconsent"; }));
}

TEST_F(LegalGate, ARequirementOfAnotherIdentityDuringThePostAppliesNothing)
{
    block(kConsentsOnly);
    api.on("POST", kAcceptances, ScriptedResponse::held(json("{}")));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-consent-personal-data-consent")));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-consent-marketing-consent")));
    ASSERT_TRUE(waitUntil([&] { return enabled(QStringLiteral("legal-reconsent-continue")); }));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-continue")));
    ASSERT_TRUE(waitUntil([&] { return api.heldCount() == 1; }));
    LegalReconsentScreenState* state = screen();
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->submitting());
    EXPECT_EQ(state->continueLabel(), QStringLiteral("Сохраняем..."));
    const int profiles = int(api.requestsTo(QStringLiteral("/api/profile/")).size());
    LegalDocumentItem::Fields other;
    other.slug = QStringLiteral("personal-data-consent");
    other.version = QStringLiteral("2");
    state->setRequirement(LegalAcceptanceRequirement(true, {LegalDocumentItem(other)}));
    EXPECT_TRUE(state->acceptedSlugs().isEmpty());
    api.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return !state->submitting(); }));
    root->settle();
    // onAccepted (the account refresh) never ran.
    EXPECT_EQ(int(api.requestsTo(QStringLiteral("/api/profile/")).size()), profiles);
    EXPECT_TRUE(state->errorText().isEmpty());
}

TEST_F(LegalGate, StillBlockedAfterSavingLoadsTheRequirementAgain)
{
    block(kConsentsOnly);
    ASSERT_EQ(requests("GET", kAcceptances), 1);
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-consent-personal-data-consent")));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-consent-marketing-consent")));
    ASSERT_TRUE(waitUntil([&] { return enabled(QStringLiteral("legal-reconsent-continue")); }));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-continue")));
    ASSERT_TRUE(waitUntil([&] { return requests("GET", kAcceptances) == 2; }));
    ASSERT_TRUE(waitShown(QStringLiteral("legal-reconsent-screen")));
    // A new screen: nothing ticked.
    ASSERT_NE(screen(), nullptr);
    EXPECT_TRUE(screen()->acceptedSlugs().isEmpty());
    EXPECT_TRUE(root->state().legalAccessBlocked());
}

TEST_F(LegalGate, AFailedSaveKeepsTheTicksAndOffersAReload)
{
    block(kConsentsOnly);
    api.on("POST", kAcceptances, json(R"({"detail":"boom"})", 500));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-consent-personal-data-consent")));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-consent-marketing-consent")));
    ASSERT_TRUE(waitUntil([&] { return enabled(QStringLiteral("legal-reconsent-continue")); }));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-continue")));
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("legal-reconsent-error")); }));
    EXPECT_EQ(screen()->errorText(), QStringLiteral("Не удалось сохранить согласия. Проверьте соединение."));
    EXPECT_EQ(screen()->acceptedSlugs().size(), 2);
    EXPECT_FALSE(screen()->submitting());
    EXPECT_TRUE(enabled(QStringLiteral("legal-reconsent-continue")));
    ASSERT_TRUE(shown(QStringLiteral("legal-reconsent-reload")));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-reload")));
    EXPECT_TRUE(waitUntil([&] { return requests("GET", kAcceptances) == 2; }));
}

TEST_F(LegalGate, BackDoesNothingAndLogoutSignsOutOnce)
{
    block(kConsentsOnly);
    for (TolvaneNavigator* navigator : qml->root()->findChildren<TolvaneNavigator*>()) {
        EXPECT_FALSE(navigator->back());
    }
    root->settle();
    EXPECT_TRUE(shown(QStringLiteral("legal-reconsent-screen")));
    ASSERT_TRUE(tick(QStringLiteral("legal-reconsent-logout")));
    EXPECT_TRUE(waitUntil([&] { return requests("POST", QStringLiteral("/api/auth/logout/")) == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !root->state().isAuthenticated(); }));
    root->settle();
    EXPECT_EQ(requests("POST", QStringLiteral("/api/auth/logout/")), 1);
}

TEST_F(LegalGate, ARequirementThatNoLongerBlocksRefreshesTheAccountAndLeaves)
{
    start(101);
    ASSERT_TRUE(waitLoaded());
    api.on("GET", QStringLiteral("/api/profile/"), json(R"({"id":"42","username":"ivan"})"));
    api.on("GET", kWallet, json(R"({"detail":"legal_acceptance_required"})", 403));
    api.on("GET", kAcceptances, json(requirementOf("[]", "[]")));
    root->signIn(QStringLiteral("tok"), QStringLiteral("42"));
    blockingWait(root->state().refreshRemote());
    ASSERT_TRUE(root->state().legalAccessBlocked());
    const int profiles = int(api.requestsTo(QStringLiteral("/api/profile/")).size());
    // The service has let the account in meanwhile.
    api.on("GET", kWallet, json("{}"));
    ASSERT_TRUE(showRoot());
    ASSERT_TRUE(waitUntil([&] { return requests("GET", kAcceptances) == 1; }));
    EXPECT_TRUE(waitUntil([&] {
        root->endFrame();
        return !root->state().legalAccessBlocked() && root->root->homeName() != u"legal-reconsent";
    }));
    EXPECT_EQ(int(api.requestsTo(QStringLiteral("/api/profile/")).size()), profiles + 1);
    EXPECT_EQ(requests("GET", kAcceptances), 1);
}

} // namespace
} // namespace vesk::test
