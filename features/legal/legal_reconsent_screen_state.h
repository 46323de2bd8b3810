#pragma once

#include "core/legal/legal_document_item.h"
#include "shared/navigation/screen_navigator.h"

#include "shared/navigation/route_request.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

Q_MOC_INCLUDE("core/state/app_state.h")
Q_MOC_INCLUDE("features/legal/legal_reconsent_gate_state.h")

namespace vesk {

class AppState;
class LegalReconsentGateState;

// The re-consent screen: the ticks of the documents to accept, the one
// submit at a time and its error text. A requirement of another identity
// (its slugs, versions and actions) empties the ticks. The submit re-checks
// the account boundary and the requirement's identity after every wait, and
// the route refuses back while the screen stands.
class LegalReconsentScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(vesk::LegalReconsentGateState* gate READ gate WRITE setGate NOTIFY changed)
    Q_PROPERTY(QVariant requirement READ requirementValue WRITE setRequirementValue NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(qlonglong routeId MEMBER m_routeId NOTIFY changed)
    Q_PROPERTY(bool generalShown READ generalShown NOTIFY changed)
    Q_PROPERTY(bool generalChecked READ generalChecked NOTIFY changed)
    Q_PROPERTY(QStringList generalSlugs READ generalSlugs NOTIFY changed)
    Q_PROPERTY(QVariant generalDocuments READ generalDocuments NOTIFY changed)
    Q_PROPERTY(QVariantList consents READ consents NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)
    Q_PROPERTY(QString continueLabel READ continueLabel NOTIFY changed)

public:
    explicit LegalReconsentScreenState(QObject* parent = nullptr);
    ~LegalReconsentScreenState() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state);
    [[nodiscard]] LegalReconsentGateState* gate() const;
    void setGate(LegalReconsentGateState* gate);
    [[nodiscard]] QVariant requirementValue() const;
    void setRequirementValue(const QVariant& value);
    void setRequirement(const LegalAcceptanceRequirement& requirement);
    [[nodiscard]] QObject* navigator() const { return m_navigator; }
    void setNavigator(QObject* navigator);
    void setUiHost(UiHost* host) { m_host = host; }
    void setRouteId(RouteId route) { m_routeId = qlonglong(route); }
    // In place of the gate's refresh and reload (tests).
    void setOnAccepted(std::function<QCoro::Task<void>()> onAccepted) { m_onAccepted = std::move(onAccepted); }
    void setOnReload(std::function<void()> onReload) { m_onReload = std::move(onReload); }

    [[nodiscard]] bool generalShown() const { return !generalList().isEmpty(); }
    [[nodiscard]] bool generalChecked() const;
    [[nodiscard]] QStringList generalSlugs() const;
    [[nodiscard]] QVariant generalDocuments() const;
    [[nodiscard]] QVariantList consents() const;
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] QString errorText() const { return m_errorText; }
    [[nodiscard]] bool canContinue() const;
    [[nodiscard]] QString continueLabel() const;
    [[nodiscard]] const QSet<QString>& acceptedSlugs() const { return m_accepted; }

    // One entry "slug|version|action" per document, joined by "\n".
    [[nodiscard]] static QString identityOf(const LegalAcceptanceRequirement& requirement);
    // The check box title of a separate consent.
    [[nodiscard]] static QString consentTitle(const QString& slug);

    Q_INVOKABLE void setGeneral(bool checked);
    Q_INVOKABLE void setConsent(const QString& slug, bool checked);
    Q_INVOKABLE void submit();
    Q_INVOKABLE void logout();
    // The requirement loaded anew ("Обновить список").
    Q_INVOKABLE void reload();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] QList<LegalDocumentItem> generalList() const;
    [[nodiscard]] QCoro::Task<void> send(QString identity);
    [[nodiscard]] QCoro::Task<void> accepted();
    [[nodiscard]] UiHost* host() const;

    QPointer<AppState> m_appState;
    QPointer<LegalReconsentGateState> m_gate;
    QPointer<QObject> m_navigator;
    UiHost* m_host = nullptr;
    qlonglong m_routeId = 0;
    LegalAcceptanceRequirement m_requirement;
    QSet<QString> m_accepted;
    bool m_submitting = false;
    QString m_errorText;
    std::function<QCoro::Task<void>()> m_onAccepted;
    std::function<void()> m_onReload;
    bool m_guarded = false;
};

} // namespace vesk
