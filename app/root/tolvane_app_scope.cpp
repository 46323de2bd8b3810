#include "app/root/tolvane_app_scope.h"

#include "app/root/tolvane_app_state.h"

#include <QQmlEngine>

namespace vesk {

TolvaneAppScope::TolvaneAppScope(QQmlEngine* engine) : QObject(engine) {}

TolvaneAppScope::~TolvaneAppScope() = default;

TolvaneAppScope* TolvaneAppScope::create(QQmlEngine* engine, QJSEngine*)
{
    TolvaneAppScope* scope = forEngine(engine);
    QJSEngine::setObjectOwnership(scope, QJSEngine::CppOwnership);
    return scope;
}

TolvaneAppScope* TolvaneAppScope::forEngine(QQmlEngine* engine)
{
    if (!engine) {
        return nullptr;
    }
    if (auto* existing = engine->findChild<TolvaneAppScope*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new TolvaneAppScope(engine);
}

void TolvaneAppScope::install(QQmlEngine& engine, TolvaneAppState* root)
{
    TolvaneAppScope* scope = forEngine(&engine);
    if (scope->m_root == root) {
        return;
    }
    if (root) {
        QJSEngine::setObjectOwnership(root, QJSEngine::CppOwnership);
    }
    scope->m_root = root;
    Q_EMIT scope->rootChanged();
}

} // namespace vesk
