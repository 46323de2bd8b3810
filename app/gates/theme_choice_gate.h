#pragma once

#include "shared/navigation/screen_navigator.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace vesk {

class AppState;
class AsyncRuntime;
class UiHost;

// The first-run theme choice above the shell: due while the state says the
// choice should be prompted (signed in, loaded, unlocked, not yet made);
// the banner names the current theme, "Изменить" opens the appearance
// sheet, "Продолжить" keeps the current theme and counts the choice as
// made. Nothing is stored here: every value is read from the state.
class ThemeChoiceGate : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("core/state/app_state.h")
    // ThemeChoiceGate.qml is the widget of the same name.
    QML_NAMED_ELEMENT(ThemeChoiceGateState)
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(bool due READ due NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles CONSTANT)

public:
    explicit ThemeChoiceGate(QObject* parent = nullptr);
    ~ThemeChoiceGate() override;

    [[nodiscard]] static QUrl sheetUrl();
    [[nodiscard]] static QString sheetRouteName();

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state);
    [[nodiscard]] QObject* navigator() const { return m_navigator.object(); }
    void setNavigator(QObject* navigator);
    // From C++: any UiHost (used when no QML navigator is set).
    void setUiHost(UiHost* host) { m_navigator.setHost(host); }
    // Where the QML actions report what escapes them; the engine's
    // services when not set.
    void setAsyncRuntime(const AsyncRuntime* runtime) { m_runtime = runtime; }

    [[nodiscard]] bool due() const;
    [[nodiscard]] QString bannerText() const;
    [[nodiscard]] QVariantList tiles() const;

    // Opens the appearance sheet and applies the preference it returns,
    // when one came back and this gate is still mounted.
    [[nodiscard]] QCoro::Task<void> chooseTheme();
    // The current preference again: the theme stays and the choice is made.
    [[nodiscard]] QCoro::Task<void> keepCurrentTheme();

    // "Изменить" and "Продолжить".
    Q_INVOKABLE void startChooseTheme();
    Q_INVOKABLE void startKeepCurrentTheme();

Q_SIGNALS:
    void changed();
    void appStateChanged();
    void navigatorChanged();

private:
    QPointer<AppState> m_appState;
    QMetaObject::Connection m_stateConnection;
    ScreenNavigator m_navigator;
    const AsyncRuntime* m_runtime = nullptr;
};

} // namespace vesk
