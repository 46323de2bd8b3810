#pragma once

#include "core/json/json_value.h"
#include "features/support/foreground_poll.h"
#include "features/support/support_view_services.h"
#include "shared/navigation/route_request.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

Q_MOC_INCLUDE("core/state/app_state.h")

namespace vesk {

class AppState;

// The tickets list: a normal load at start, a silent one every 20 s while
// the application is resumed and whenever it becomes resumed again, a
// normal one after the refresh, a closed conversation and a created ticket.
// One load at a time (a trigger during a load is dropped); a failed silent
// load changes nothing; an answer for an account switched meanwhile is
// dropped.
class SupportScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(QVariantList tickets READ ticketCards NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool canCreate READ canCreate NOTIFY changed)

public:
    static constexpr qint64 kPollMicros = 20'000'000;

    explicit SupportScreenState(QObject* parent = nullptr);
    ~SupportScreenState() override;

    [[nodiscard]] SupportViewServices& services() { return m_services; }
    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state) { m_services.setAppState(state); }
    [[nodiscard]] QObject* navigator() const { return m_services.navigatorObject(); }
    void setNavigator(QObject* navigator) { m_services.setNavigatorObject(navigator); }

    [[nodiscard]] const QList<JsonObject>& tickets() const { return m_tickets; }
    [[nodiscard]] QVariantList ticketCards() const;
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] bool loadInFlight() const { return m_loadInFlight; }
    [[nodiscard]] bool foreground() const { return m_poll.foreground(); }
    [[nodiscard]] bool canCreate() const;

    // The first load, the poll and the life-cycle observer; once.
    void start();
    Q_INVOKABLE void refresh() { launch(false); }
    Q_INVOKABLE void openNewTicket();
    Q_INVOKABLE void openTicket(const QString& ticketId);
    [[nodiscard]] QCoro::Task<void> load(bool silent = false);

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void changed();

private:
    void launch(bool silent);
    [[nodiscard]] QCoro::Task<void> showAndReload(RouteRequest request, bool onlyWhenTrue);

    SupportViewServices m_services;
    QList<JsonObject> m_tickets;
    bool m_loading = true;
    bool m_loadInFlight = false;
    bool m_started = false;
    QString m_error;
    ForegroundPoll m_poll;
};

} // namespace vesk
