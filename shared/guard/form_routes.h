#pragma once

#include "shared/navigation/route_request.h"

#include <QCoro/QCoroTask>
#include <QVariant>

namespace vesk {

class UiHost;

// A dialog that holds a form, dismissible by a tap outside; its result (or
// none) arrives once it has fully disappeared.
[[nodiscard]] QCoro::Task<QVariant> showFormDialog(UiHost& host, RouteRequest request);

// The same as a bottom sheet on the given navigator (the nearest, not the
// root one): dismissible by a tap outside and by dragging.
[[nodiscard]] QCoro::Task<QVariant> showFormBottomSheet(UiHost& host, RouteRequest request,
                                                        bool isScrollControlled = false, bool useSafeArea = false);

} // namespace vesk
