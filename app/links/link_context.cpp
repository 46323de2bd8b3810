#include "app/links/link_context.h"

#include "shared/navigation/ui_host.h"

#include <QObject>
#include <QPointer>

namespace vesk {

bool LinkContext::mounted() const
{
    if (!navigator || (alive && !alive())) {
        return false;
    }
    return route == 0 || navigator->isOpen(route);
}

LinkContext LinkContext::onRoute(RouteId screenRoute) const
{
    LinkContext context = *this;
    context.route = screenRoute;
    return context;
}

LinkContext LinkContext::guardedBy(UiHost& navigator, const QObject* lifetime)
{
    const QPointer<const QObject> guard(lifetime);
    return LinkContext{.navigator = &navigator, .route = 0, .alive = [guard] { return !guard.isNull(); }};
}

} // namespace vesk
