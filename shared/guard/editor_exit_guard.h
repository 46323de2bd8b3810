#pragma once

#include "shared/navigation/route_request.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vesk {

class AsyncRuntime;
class FrameClock;
class UiHost;

// Keeps an editor page from being left by accident: while it holds unsaved
// changes a back navigation asks whether to save, discard or stay; while a
// send runs the editor is frozen and leaving is refused with a hint. The
// editor's view state makes it with the page's navigator and route.
class EditorExitGuard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the editor's view state")
    Q_PROPERTY(bool dirty READ dirty WRITE setDirty NOTIFY changed)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY changed)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString saveLabel READ saveLabel CONSTANT)
    Q_PROPERTY(bool resolving READ resolving NOTIFY changed)
    Q_PROPERTY(bool leaving READ leaving NOTIFY changed)
    Q_PROPERTY(bool popAllowed READ popAllowed NOTIFY changed)

public:
    using SaveCallback = std::function<QCoro::Task<bool>()>;
    using DiscardCallback = std::function<QCoro::Task<void>()>;

    struct Options {
        QString message = {};
        QString saveLabel = QStringLiteral("Сохранить и выйти");
        // Answers true when saving succeeded; without it the dialog has no
        // save button.
        SaveCallback onSave = {};
        DiscardCallback onDiscard = {};
    };

    EditorExitGuard(UiHost& host, RouteId route, FrameClock& frameClock, const AsyncRuntime& runtime, Options options,
                    QObject* parent = nullptr);
    ~EditorExitGuard() override;

    [[nodiscard]] static QUrl dialogUrl();
    [[nodiscard]] static QString busyHint();
    [[nodiscard]] static QString failureHint();

    [[nodiscard]] bool dirty() const { return m_dirty; }
    void setDirty(bool dirty);
    [[nodiscard]] bool busy() const { return m_busy; }
    // From false to true: busyStarted, so the editor drops its focus.
    void setBusy(bool busy);
    [[nodiscard]] QString message() const { return m_options.message; }
    [[nodiscard]] QString saveLabel() const { return m_options.saveLabel; }
    [[nodiscard]] bool resolving() const { return m_resolving; }
    [[nodiscard]] bool leaving() const { return m_leaving; }
    // The page may be popped without asking.
    [[nodiscard]] bool popAllowed() const { return m_leaving || (!m_dirty && !m_busy); }

    // The editor's own back button: a pop the guard may intercept.
    Q_INVOKABLE void requestBack();

    // The decision after an intercepted pop (public for tests).
    [[nodiscard]] QCoro::Task<void> decide();

Q_SIGNALS:
    void changed();
    void busyStarted();

private:
    void leave();
    void showHint(const QString& text);

    UiHost& m_host;
    RouteId m_route;
    FrameClock& m_frameClock;
    const AsyncRuntime& m_runtime;
    Options m_options;
    bool m_dirty = false;
    bool m_busy = false;
    bool m_resolving = false;
    bool m_leaving = false;
};

} // namespace vesk
