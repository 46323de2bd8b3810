#include "core/state/host/account_call.h"

#include "core/api/account_bound_tolvane_api.h"
#include "core/api/tolvane_api.h"
#include "core/state/host/state_host.h"

namespace vesk {

StateHost::~StateHost() = default;

AccountScope::AccountScope(StateHost& host, QObject* owner, std::optional<AppAccountBoundary> boundary)
    : m_host(&host), m_owner(owner), m_boundary(std::move(boundary))
{
}

AccountScope::AccountScope(StateHost& host, FacetLifetime::Watch owner, std::optional<AppAccountBoundary> boundary)
    : m_host(&host), m_watch(std::move(owner)), m_boundary(std::move(boundary))
{
}

bool AccountScope::ownerAlive() const
{
    return m_watch ? m_watch->alive() : !m_owner.isNull();
}

bool AccountScope::holds() const
{
    return ownerAlive() && (!m_boundary || m_host->isCurrentAccountBoundary(*m_boundary));
}

std::shared_ptr<TolvaneApi> AccountScope::api() const
{
    if (!m_boundary) {
        return m_host->api();
    }
    return m_host->accountApi(*m_boundary);
}

} // namespace vesk
