#pragma once

#include "shared/navigation/route_request.h"

#include <QString>
#include <QVariantMap>

namespace vesk {

// Routes to the screens of areas that are not built yet: a plain page with
// the screen's title. The route's name and the page's objectName are the
// screen's name ("PostReaderScreen"), so callers and tests can tell which
// screen was meant and with which arguments; each area replaces its own
// entry with the real screen.
[[nodiscard]] RouteRequest screenRoute(const QString& screenName, const QString& title,
                                       const QVariantMap& arguments = {});

// The QML page these routes show.
[[nodiscard]] QUrl screenPlaceholderUrl();

} // namespace vesk
