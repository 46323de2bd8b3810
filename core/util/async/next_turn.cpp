#include "core/util/async/next_turn.h"

#include "core/util/errors.h"

#include <QMetaObject>
#include <QObject>

namespace vesk {

void postNextTurn(QObject* context, std::function<void()> callback)
{
    if (!context) {
        throw ArgumentError(QStringLiteral("postNextTurn needs a context object"));
    }
    // A queued call is posted to the context: destroying it discards the call.
    QMetaObject::invokeMethod(context, std::move(callback), Qt::QueuedConnection);
}

} // namespace vesk
