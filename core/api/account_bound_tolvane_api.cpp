#include "core/api/account_bound_tolvane_api.h"

#include "core/api/tolvane_api_exception.h"

namespace vesk {

AccountBoundTolvaneApi::AccountBoundTolvaneApi(Tag tag, std::shared_ptr<TolvaneApi> parent,
                                               std::function<bool()> currentAccount)
    : TolvaneApi(tag, *parent), m_parent(std::move(parent)), m_currentAccount(std::move(currentAccount))
{
}

std::shared_ptr<AccountBoundTolvaneApi> TolvaneApi::boundToAccount(std::function<bool()> currentAccount)
{
    return std::make_shared<AccountBoundTolvaneApi>(Tag{}, shared_from_this(), std::move(currentAccount));
}

bool AccountBoundTolvaneApi::isCurrent() const
{
    return !isClosed() && m_currentAccount && m_currentAccount();
}

void AccountBoundTolvaneApi::requireCurrentAccount() const
{
    if (!isCurrent()) {
        throwStaleAccount();
    }
}

void AccountBoundTolvaneApi::throwStaleAccount() const
{
    throw TolvaneApiException::staleAuthContext();
}

QCoro::Task<JsonObject> AccountBoundTolvaneApi::getJson(QString path)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    return runBound<JsonObject>([parent, path] { return parent->getJson(path); });
}

QCoro::Task<JsonObject> AccountBoundTolvaneApi::postJson(QString path, std::optional<JsonObject> body,
                                                         std::optional<qint64> requestTimeoutMicros)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    return runBound<JsonObject>(
        [parent, path, body, requestTimeoutMicros] { return parent->postJson(path, body, requestTimeoutMicros); });
}

QCoro::Task<JsonObject> AccountBoundTolvaneApi::putJson(QString path, JsonObject body)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    return runBound<JsonObject>([parent, path, body] { return parent->putJson(path, body); });
}

QCoro::Task<JsonObject> AccountBoundTolvaneApi::patchJson(QString path, std::optional<JsonObject> body)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    return runBound<JsonObject>([parent, path, body] { return parent->patchJson(path, body); });
}

QCoro::Task<JsonObject> AccountBoundTolvaneApi::deleteJson(QString path, std::optional<JsonObject> body)
{
    std::shared_ptr<TolvaneApi> parent = m_parent;
    return runBound<JsonObject>([parent, path, body] { return parent->deleteJson(path, body); });
}

} // namespace vesk
