#include "shared/navigation/ui_host.h"

namespace vesk {

UiHost::~UiHost() = default;

QCoro::Task<QVariant> showRoute(UiHost& host, RouteRequest request)
{
    const RouteId route = host.push(std::move(request));
    co_return co_await host.whenClosed(route);
}

} // namespace vesk
