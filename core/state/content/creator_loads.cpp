#include "core/api/tolvane_api.h"
#include "core/state/content/content_part.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"
#include "core/state/state_json.h"

namespace vesk {

namespace {

// The creator loads' one frame: nothing for an account no longer current,
// the answer only while it still is; none when it went stale.
QCoro::Task<AccountAnswer<JsonObject>> creatorRequest(StateHost& host, QObject* owner,
                                                      std::optional<AppAccountBoundary> boundary,
                                                      std::shared_ptr<TolvaneApi> api, QString path)
{
    if (boundary && !host.isCurrentAccountBoundary(*boundary)) {
        co_return AccountAnswer<JsonObject>::stale();
    }
    if (!api) {
        api = host.api();
    }
    const AccountScope scope(host, owner, boundary);
    QCoro::Task<JsonObject> request = api->getJson(std::move(path));
    QCoro::Task<AccountAnswer<JsonObject>> settling = settle(scope, std::move(request));
    co_return co_await std::move(settling);
}

} // namespace

void ContentPart::setWalletSnapshot(const WalletSnapshot& wallet)
{
    m_wallet = wallet;
}

QCoro::Task<void> ContentPart::loadCreatorStudio()
{
    return loadCreatorStudioFor(m_host.captureAccountBoundary(), nullptr);
}

QCoro::Task<void> ContentPart::loadInsights()
{
    return loadInsightsFor(m_host.captureAccountBoundary(), nullptr);
}

QCoro::Task<void> ContentPart::loadAds()
{
    return loadAdsFor(m_host.captureAccountBoundary(), nullptr);
}

QCoro::Task<void> ContentPart::loadWalletTransactions()
{
    // The service keeps no transaction list for the client: nothing to ask.
    co_return;
}

QCoro::Task<void> ContentPart::loadCreatorStudioFor(std::optional<AppAccountBoundary> boundary,
                                                    std::shared_ptr<TolvaneApi> api)
{
    QCoro::Task<AccountAnswer<JsonObject>> request =
        creatorRequest(m_host, this, std::move(boundary), std::move(api), QStringLiteral("/social/creator/studio/"));
    co_await std::move(request);
}

QCoro::Task<void> ContentPart::loadInsightsFor(std::optional<AppAccountBoundary> boundary,
                                               std::shared_ptr<TolvaneApi> api)
{
    QCoro::Task<AccountAnswer<JsonObject>> request =
        creatorRequest(m_host, this, std::move(boundary), std::move(api), QStringLiteral("/social/insights/"));
    const AccountAnswer<JsonObject> answer = co_await std::move(request);
    if (answer.isStale()) {
        co_return;
    }
    m_creatorInsights = answer.failed() ? CreatorInsights() : CreatorInsights::fromJson(answer.get());
}

QCoro::Task<void> ContentPart::loadAdsFor(std::optional<AppAccountBoundary> boundary, std::shared_ptr<TolvaneApi> api)
{
    QCoro::Task<AccountAnswer<JsonObject>> request =
        creatorRequest(m_host, this, std::move(boundary), std::move(api), QStringLiteral("/social/ads/creator/"));
    const AccountAnswer<JsonObject> answer = co_await std::move(request);
    if (answer.isStale() || answer.failed()) {
        co_return;
    }
    const JsonValue& balance = answer.get().value(u"balance");
    if (!balance.isObject()) {
        co_return;
    }
    WalletSnapshot::Fields f;
    f.availableToSpend = m_wallet.availableToSpend();
    f.availableToWithdraw = m_wallet.availableToWithdraw();
    f.onHold = m_wallet.onHold();
    f.adBalance = state::asInt(balance[u"available"][u"stars"], m_wallet.adBalance());
    m_wallet = WalletSnapshot(f);
}

} // namespace vesk
