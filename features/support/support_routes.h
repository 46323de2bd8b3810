#pragma once

#include "shared/navigation/route_request.h"

#include <QString>

namespace vesk {

// The support screens as routes: the tickets list and a ticket's
// conversation as full pages, the new-ticket sheet scroll-controlled.
[[nodiscard]] RouteRequest supportScreenRoute();
[[nodiscard]] RouteRequest newSupportTicketRoute();
[[nodiscard]] RouteRequest supportTicketRoute(const QString& ticketId);

} // namespace vesk
