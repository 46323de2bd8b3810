#include "core/media/state/content_media_state.h"

#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"

#include <QQmlEngine>

namespace vesk {

AppState* contentMediaState(const QObject* context)
{
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        return nullptr;
    }
    // Looked up without forEngine(), which would make a scope as a side effect.
    const auto* scope = engine->findChild<AppStateScope*>(QString(), Qt::FindDirectChildrenOnly);
    return scope ? scope->state() : nullptr;
}

} // namespace vesk
