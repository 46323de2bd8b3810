#include "core/crypto/tolvane_chat_e2ee_v4_transport.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/crypto/chat_e2ee_v4_boundary.h"

namespace vesk {
namespace {

std::shared_ptr<AccountBoundTolvaneApi> boundView(TolvaneApi& api, const ChatE2EEV4Boundary& boundary)
{
    // The whole boundary, not only isCurrent: user id 0 or a blank session
    // never sends either.
    boundary.check();
    return api.boundToAccount([boundary] { return boundary.holds(); });
}

} // namespace

TolvaneChatE2EEV4Transport::TolvaneChatE2EEV4Transport(std::shared_ptr<TolvaneApi> api) : m_api(std::move(api)) {}

QCoro::Task<JsonObject> TolvaneChatE2EEV4Transport::getJson(QString path, ChatE2EEV4Boundary boundary)
{
    // The view is made before the first wait, while the caller's boundary
    // is still in reach, and lives until the answer.
    const std::shared_ptr<AccountBoundTolvaneApi> view = boundView(*m_api, boundary);
    JsonObject answer = co_await view->getJson(std::move(path));
    co_return answer;
}

QCoro::Task<JsonObject> TolvaneChatE2EEV4Transport::postJson(QString path, JsonObject body,
                                                             ChatE2EEV4Boundary boundary)
{
    const std::shared_ptr<AccountBoundTolvaneApi> view = boundView(*m_api, boundary);
    JsonObject answer = co_await view->postJson(std::move(path), std::move(body));
    co_return answer;
}

} // namespace vesk
