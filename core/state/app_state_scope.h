#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace vesk {

class AppState;

// Where every screen of one QML engine finds the state: the root installs
// it once, QML reads AppStateScope.state, and C++ view states made by QML
// ask of(this). View states made in C++ are handed the state instead.
class AppStateScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(vesk::AppState* state READ state NOTIFY stateChanged)

public:
    ~AppStateScope() override;

    static AppStateScope* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    // The engine's scope, made on first use.
    [[nodiscard]] static AppStateScope* forEngine(QQmlEngine* engine);
    // The state stays the caller's; null removes it.
    static void install(QQmlEngine& engine, AppState* state);
    // The state above `context` (an object made by a QML engine). Throws
    // StateError when there is none: a screen outside the scope is a
    // programming error.
    [[nodiscard]] static AppState& of(const QObject* context);

    [[nodiscard]] AppState* state() const { return m_state; }

Q_SIGNALS:
    void stateChanged();

private:
    // Not default-constructible: QML would then make a second instance
    // instead of asking create().
    explicit AppStateScope(QQmlEngine* engine);

    void setState(AppState* state);

    QPointer<AppState> m_state;
};

} // namespace vesk
