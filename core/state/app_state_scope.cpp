#include "core/state/app_state_scope.h"

#include "core/state/app_state.h"
#include "core/util/errors.h"

#include <QQmlEngine>

namespace vesk {

AppStateScope::AppStateScope(QQmlEngine* engine) : QObject(engine) {}

AppStateScope::~AppStateScope() = default;

AppStateScope* AppStateScope::create(QQmlEngine* engine, QJSEngine*)
{
    AppStateScope* scope = forEngine(engine);
    QJSEngine::setObjectOwnership(scope, QJSEngine::CppOwnership);
    return scope;
}

AppStateScope* AppStateScope::forEngine(QQmlEngine* engine)
{
    if (!engine) {
        return nullptr;
    }
    if (auto* existing = engine->findChild<AppStateScope*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new AppStateScope(engine);
}

void AppStateScope::install(QQmlEngine& engine, AppState* state)
{
    forEngine(&engine)->setState(state);
}

AppState& AppStateScope::of(const QObject* context)
{
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    AppStateScope* scope = engine ? engine->findChild<AppStateScope*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!scope || !scope->m_state) {
        throw StateError(QStringLiteral("AppStateScope.of() called with a context that does not contain an AppStateScope."));
    }
    return *scope->m_state;
}

void AppStateScope::setState(AppState* state)
{
    if (m_state == state) {
        return;
    }
    if (state) {
        QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
    }
    m_state = state;
    Q_EMIT stateChanged();
}

} // namespace vesk
