#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace vesk {

class TolvaneAppState;

// Where the root's QML finds the root state of its engine: the entry point
// installs it before the root loads.
class TolvaneAppScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_MOC_INCLUDE("app/root/tolvane_app_state.h")
    Q_PROPERTY(vesk::TolvaneAppState* root READ root NOTIFY rootChanged)

public:
    ~TolvaneAppScope() override;

    static TolvaneAppScope* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    [[nodiscard]] static TolvaneAppScope* forEngine(QQmlEngine* engine);
    // The root stays the caller's; null removes it.
    static void install(QQmlEngine& engine, TolvaneAppState* root);

    [[nodiscard]] TolvaneAppState* root() const { return m_root; }

Q_SIGNALS:
    void rootChanged();

private:
    // Not default-constructible, so QML asks create().
    explicit TolvaneAppScope(QQmlEngine* engine);

    QPointer<TolvaneAppState> m_root;
};

} // namespace vesk
