#include "shared/guard/form_routes.h"

#include "shared/navigation/ui_host.h"

namespace vesk {

QCoro::Task<QVariant> showFormDialog(UiHost& host, RouteRequest request)
{
    request.kind = RouteKind::Dialog;
    request.dismissible = true;
    co_return co_await showRoute(host, std::move(request));
}

QCoro::Task<QVariant> showFormBottomSheet(UiHost& host, RouteRequest request, bool isScrollControlled,
                                          bool useSafeArea)
{
    request.kind = RouteKind::Sheet;
    request.dismissible = true;
    request.draggable = true;
    request.scrollControlled = isScrollControlled;
    request.useSafeArea = useSafeArea;
    co_return co_await showRoute(host, std::move(request));
}

} // namespace vesk
