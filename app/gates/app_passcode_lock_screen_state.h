#pragma once

#include "shared/navigation/screen_navigator.h"

#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

namespace vesk {

class AppState;
class AsyncRuntime;
class UiHost;

// The lock screen's state: one attempt at a time (busy), its own input
// message, the main button's label, and the way out for a forgotten
// passcode. The entry stays in the text field: it is handed to the state
// per attempt and never kept here; entryCleared asks the field to empty
// itself after an attempt that left the application locked.
class AppPasscodeLockScreenState : public QObject {
    Q_OBJECT
    Q_MOC_INCLUDE("core/state/app_state.h")
    QML_ELEMENT
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString localMessage READ localMessage NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString mainButtonLabel READ mainButtonLabel NOTIFY changed)
    Q_PROPERTY(bool storageUnavailable READ storageUnavailable NOTIFY changed)
    Q_PROPERTY(int maximumLength READ maximumLength CONSTANT)
    Q_PROPERTY(QRegularExpression entryPattern READ entryPattern CONSTANT)

public:
    static constexpr int kPasscodeLength = 6;

    explicit AppPasscodeLockScreenState(QObject* parent = nullptr);
    ~AppPasscodeLockScreenState() override;

    [[nodiscard]] static QUrl recoveryDialogUrl();
    [[nodiscard]] static QString recoveryDialogRouteName();
    [[nodiscard]] static QString incompleteEntryMessage();
    // What the field accepts: decimal digits only, at most six.
    [[nodiscard]] static bool acceptsEntry(QStringView text);

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state);
    [[nodiscard]] QObject* navigator() const { return m_navigator.object(); }
    void setNavigator(QObject* navigator);
    void setUiHost(UiHost* host) { m_navigator.setHost(host); }
    void setAsyncRuntime(const AsyncRuntime* runtime) { m_runtime = runtime; }

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString localMessage() const { return m_localMessage; }
    // The local message, else the state's security message as a user sees it.
    [[nodiscard]] QString message() const;
    // "Проверяем...", "Повторить чтение" or "Открыть".
    [[nodiscard]] QString mainButtonLabel() const;
    [[nodiscard]] bool storageUnavailable() const;
    [[nodiscard]] int maximumLength() const { return kPasscodeLength; }
    [[nodiscard]] QRegularExpression entryPattern() const;

    // The main button and the field's done action, with the field's text.
    [[nodiscard]] QCoro::Task<void> unlock(QString entry);
    // "Не помню код": asks, then signs out forgetting the passcode.
    [[nodiscard]] QCoro::Task<void> recoverAccess();

    Q_INVOKABLE void submit(const QString& entry);
    Q_INVOKABLE void startRecoverAccess();

Q_SIGNALS:
    void changed();
    void appStateChanged();
    void navigatorChanged();
    // The field should be emptied.
    void entryCleared();

private:
    void setBusy(bool busy);
    void setLocalMessage(QString message);

    QPointer<AppState> m_appState;
    QMetaObject::Connection m_stateConnection;
    ScreenNavigator m_navigator;
    const AsyncRuntime* m_runtime = nullptr;
    bool m_busy = false;
    QString m_localMessage;
};

} // namespace vesk
