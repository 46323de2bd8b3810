#pragma once

#include "core/challenges/creator_challenge_item.h"
#include "core/models/vesk_item.h"
#include "features/challenges/challenge_page_actions.h"
#include "shared/navigation/screen_navigator.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

Q_MOC_INCLUDE("core/state/app_state.h")

namespace vesk {

class AppState;

// The submission form. Checks what the client can (vesk, outside name,
// follower count, material link, three confirmations) only when the user
// presses submit, then sends one request at a time. The idempotency key is
// kept while the six submitted values stay the same, so a retry after a
// failure is recognised by the service; any change makes a new key. A
// success ends with `submitted` (the route closes with the submission);
// answers after an account change are dropped.
class ChallengeSubmissionScreenState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(vesk::AppState* appState READ appState WRITE setAppState NOTIFY changed)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY changed)
    Q_PROPERTY(QVariant values READ values WRITE setValues NOTIFY changed)
    Q_PROPERTY(QStringList blockedVeskIds READ blockedVeskIds WRITE setBlockedVeskIds NOTIFY changed)

    Q_PROPERTY(QString requiredText READ requiredText NOTIFY changed)
    Q_PROPERTY(QString badgeAssetUrl READ badgeAssetUrl NOTIFY changed)
    Q_PROPERTY(bool hasEligibleVesk READ hasEligibleVesk NOTIFY changed)
    Q_PROPERTY(QVariantList vesks READ vesksModel NOTIFY changed)
    Q_PROPERTY(QVariantList platforms READ platformsModel NOTIFY changed)
    Q_PROPERTY(QString selectedVeskId READ selectedVeskId NOTIFY changed)
    Q_PROPERTY(QString selectedPlatformId READ selectedPlatformId NOTIFY changed)
    Q_PROPERTY(QString platformLine READ platformLine NOTIFY changed)
    Q_PROPERTY(bool badgeRequired READ badgeRequired NOTIFY changed)
    Q_PROPERTY(QString materialHint READ materialHint NOTIFY changed)

    Q_PROPERTY(QString materialUrl READ materialUrl WRITE setMaterialUrl NOTIFY changed)
    Q_PROPERTY(QString externalChannelName READ externalChannelName WRITE setExternalChannelName NOTIFY changed)
    Q_PROPERTY(QString metricClaimed READ metricClaimed WRITE setMetricClaimed NOTIFY changed)
    Q_PROPERTY(bool nameConfirmed READ nameConfirmed WRITE setNameConfirmed NOTIFY changed)
    Q_PROPERTY(bool requiredTextConfirmed READ requiredTextConfirmed WRITE setRequiredTextConfirmed NOTIFY changed)
    Q_PROPERTY(bool linkConfirmed READ linkConfirmed WRITE setLinkConfirmed NOTIFY changed)
    Q_PROPERTY(QString nameConfirmationLabel READ nameConfirmationLabel NOTIFY changed)
    Q_PROPERTY(QString linkConfirmationLabel READ linkConfirmationLabel NOTIFY changed)

    Q_PROPERTY(QString veskError READ veskError NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString metricError READ metricError NOTIFY changed)
    Q_PROPERTY(QString materialError READ materialError NOTIFY changed)
    Q_PROPERTY(bool submitting READ submitting NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
    Q_PROPERTY(bool submitEnabled READ submitEnabled NOTIFY changed)

public:
    static constexpr QStringView kPath = u"/social/creator/challenge-submissions/";

    explicit ChallengeSubmissionScreenState(QObject* parent = nullptr);
    ~ChallengeSubmissionScreenState() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* state);
    [[nodiscard]] QObject* navigator() const { return m_navigator.object(); }
    void setNavigator(QObject* navigator);
    void setUiHost(UiHost* host) { m_navigator.setHost(host); }
    [[nodiscard]] QVariant values() const { return m_values; }
    void setValues(const QVariant& values);
    [[nodiscard]] QStringList blockedVeskIds() const { return m_blocked; }
    void setBlockedVeskIds(const QStringList& ids);
    [[nodiscard]] ChallengePageActions& actions() { return m_actions; }

    // The managed vesks where the viewer is owner or admin, not blocked.
    [[nodiscard]] QList<VeskItem> vesks() const;
    [[nodiscard]] QString requiredText() const { return m_challenge.requiredText(); }
    [[nodiscard]] QString badgeAssetUrl() const { return m_challenge.badgeAssetUrl(); }
    [[nodiscard]] bool hasEligibleVesk() const { return !vesks().isEmpty(); }
    [[nodiscard]] QVariantList vesksModel() const;
    [[nodiscard]] QVariantList platformsModel() const;
    [[nodiscard]] QString selectedVeskId() const { return m_selectedVesk ? m_selectedVesk->id() : QString(); }
    [[nodiscard]] QString selectedPlatformId() const { return m_selectedPlatform.platformId(); }
    [[nodiscard]] QString platformLine() const;
    [[nodiscard]] bool badgeRequired() const { return m_selectedPlatform.badgeRequired(); }
    [[nodiscard]] QString materialHint() const;

    [[nodiscard]] QString materialUrl() const { return m_materialUrl; }
    void setMaterialUrl(const QString& text);
    [[nodiscard]] QString externalChannelName() const { return m_externalChannelName; }
    void setExternalChannelName(const QString& text);
    [[nodiscard]] QString metricClaimed() const { return m_metricClaimed; }
    // Digits only: anything else typed is left out.
    void setMetricClaimed(const QString& text);
    [[nodiscard]] bool nameConfirmed() const { return m_nameConfirmed; }
    void setNameConfirmed(bool on);
    [[nodiscard]] bool requiredTextConfirmed() const { return m_requiredTextConfirmed; }
    void setRequiredTextConfirmed(bool on);
    [[nodiscard]] bool linkConfirmed() const { return m_linkConfirmed; }
    void setLinkConfirmed(bool on);
    [[nodiscard]] QString nameConfirmationLabel() const;
    [[nodiscard]] QString linkConfirmationLabel() const;

    [[nodiscard]] QString veskError() const { return m_veskError; }
    [[nodiscard]] QString nameError() const { return m_nameError; }
    [[nodiscard]] QString metricError() const { return m_metricError; }
    [[nodiscard]] QString materialError() const { return m_materialError; }
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString submitLabel() const;
    [[nodiscard]] bool submitEnabled() const;
    [[nodiscard]] const QString& idempotencyKey() const { return m_idempotencyKey; }

    // Preselects the platform and the vesk (the active one when eligible)
    // once; QML calls it when complete.
    void start();
    Q_INVOKABLE void selectVesk(const QString& id);
    Q_INVOKABLE void selectPlatform(const QString& id);
    Q_INVOKABLE void submit();
    [[nodiscard]] QCoro::Task<void> send();
    Q_INVOKABLE void downloadBadge();
    Q_INVOKABLE void copyRequiredText();

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void changed();
    // The created submission (a CreatorChallengeSubmission value): the
    // route's result.
    void submitted(const QVariant& submission);

private:
    [[nodiscard]] AppState* state() const;
    // Sets the field errors; true when all pass.
    bool validate();

    QPointer<AppState> m_appState;
    ScreenNavigator m_navigator;
    ChallengePageActions m_actions;
    QVariant m_values;
    QStringList m_blocked;
    CreatorChallengeItem m_challenge;
    bool m_started = false;

    QString m_materialUrl;
    QString m_externalChannelName;
    QString m_metricClaimed;
    std::optional<VeskItem> m_selectedVesk;
    CreatorChallengePlatform m_selectedPlatform;
    bool m_nameConfirmed = false;
    bool m_requiredTextConfirmed = false;
    bool m_linkConfirmed = false;
    QString m_veskError;
    QString m_nameError;
    QString m_metricError;
    QString m_materialError;
    bool m_submitting = false;
    QString m_error;
    QString m_idempotencyKey;
    QString m_lastSignature;
};

} // namespace vesk
