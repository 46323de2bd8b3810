#pragma once

#include "core/legal/legal_document_item.h"
#include "shared/navigation/screen_navigator.h"

#include "shared/navigation/route_request.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

Q_MOC_INCLUDE("core/state/app_state.h")

namespace vesk {

class AppState;

// The gate the root shows while the account must accept documents again.
// It holds one load of the requirement, started once complete and replaced
// only by reload(): "loading", then "blocked" (the re-consent screen, the
// display stage reported while the gate's route is current) or "fallback"
// (a failure, or nothing blocks any more: the account is refreshed first so
// the root can leave the gate). A change of account during the load applies
// nothing further.
class LegalReconsentGateState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(qlonglong routeId MEMBER m_routeId NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QVariant requirement READ requirementValue NOTIFY changed)
    Q_PROPERTY(int loads READ loads NOTIFY changed)

public:
    explicit LegalReconsentGateState(QObject* parent = nullptr);
    ~LegalReconsentGateState() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state);
    [[nodiscard]] QObject* navigator() const { return m_navigator; }
    void setNavigator(QObject* navigator);
    void setUiHost(UiHost* host) { m_host = host; }
    void setRouteId(RouteId route) { m_routeId = qlonglong(route); }
    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] const LegalAcceptanceRequirement& requirement() const { return m_requirement; }
    [[nodiscard]] QVariant requirementValue() const;
    // Loads started so far.
    [[nodiscard]] int loads() const { return int(m_generation); }

    void start();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void logout();

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QCoro::Task<void> load(quint64 generation);
    [[nodiscard]] bool shownAndCurrent() const;

    QPointer<AppState> m_appState;
    QPointer<QObject> m_navigator;
    UiHost* m_host = nullptr;
    qlonglong m_routeId = 0;
    QString m_status = QStringLiteral("loading");
    LegalAcceptanceRequirement m_requirement;
    quint64 m_generation = 0;
    bool m_started = false;
};

// A requirement as QML hands it from the gate to the screen.
struct LegalRequirementValue {
    LegalAcceptanceRequirement requirement;
};

} // namespace vesk

Q_DECLARE_METATYPE(vesk::LegalRequirementValue)
