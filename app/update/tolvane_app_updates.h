#pragma once

#include "app/root/root_parts.h"
#include "core/app_update/app_update_offer.h"
#include "core/app_update/app_update_progress.h"
#include "core/util/async/one_shot.h"
#include "core/util/async/timer_source.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class AppInfoBridge;
class AppUpdateService;
class BackendBindingAtStart;

struct TolvaneAppUpdatesOptions {
    std::shared_ptr<AppUpdateService> service;
    std::shared_ptr<AppInfoBridge> bridge;
    // Without one no binding is prepared (the answer is true).
    std::shared_ptr<BackendBindingAtStart> backendBinding;
    // The 850 ms progress poll.
    std::shared_ptr<TimerSource> timers;
    // NativePushCoordinator::consumeInitialAppUpdateOpen; false on the desktop.
    std::function<QCoro::Task<bool>()> consumeInitialAppUpdateOpen;
};

// The root's update members: the single-flight mandatory-update check, the
// optional prompt once a day per build, the progress poll and the state the
// overlay, the dialog and the progress card show.
class TolvaneAppUpdates : public QObject, public RootUpdates {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The root creates its update members.")
    Q_PROPERTY(bool mandatoryVisible READ hasMandatoryUpdate NOTIFY changed)
    Q_PROPERTY(QString mandatoryMessage READ mandatoryMessage NOTIFY changed)
    Q_PROPERTY(QString mandatoryVersionLine READ mandatoryVersionLine NOTIFY changed)
    Q_PROPERTY(QString statusText READ updateMessage NOTIFY changed)
    Q_PROPERTY(bool busy READ updateBusy NOTIFY changed)
    Q_PROPERTY(QString progressState READ progressState NOTIFY changed)
    Q_PROPERTY(bool progressActive READ progressActive NOTIFY changed)
    Q_PROPERTY(bool progressReady READ progressReady NOTIFY changed)
    Q_PROPERTY(bool progressFailed READ progressFailed NOTIFY changed)
    Q_PROPERTY(bool progressIndeterminate READ progressIndeterminate NOTIFY changed)
    Q_PROPERTY(double progressFraction READ progressFraction NOTIFY changed)
    Q_PROPERTY(QString overlayButtonText READ overlayButtonText NOTIFY changed)
    Q_PROPERTY(bool overlayButtonEnabled READ overlayButtonEnabled NOTIFY changed)
    Q_PROPERTY(bool progressCardVisible READ progressCardVisible NOTIFY changed)
    Q_PROPERTY(bool cardCanHide READ cardCanHide NOTIFY changed)
    Q_PROPERTY(QString cardStatusText READ cardStatusText NOTIFY changed)
    Q_PROPERTY(QString cardButtonText READ cardButtonText NOTIFY changed)
    Q_PROPERTY(bool cardButtonEnabled READ cardButtonEnabled NOTIFY changed)

public:
    TolvaneAppUpdates(RootHost& root, TolvaneAppUpdatesOptions options, QObject* parent = nullptr);
    ~TolvaneAppUpdates() override;

    // ---- RootUpdates ----
    [[nodiscard]] QCoro::Task<void> checkForMandatoryUpdate(bool forceOptional = false, bool requireFresh = false) override;
    [[nodiscard]] QCoro::Task<void> consumeInitialUpdatePushOrCheck() override;
    [[nodiscard]] bool hasMandatoryUpdate() const override { return m_mandatoryUpdate.has_value(); }
    [[nodiscard]] QCoro::Task<void> afterFirstLoad() override;
    [[nodiscard]] QCoro::Task<bool> prepareBackendBinding() override;
    void dispose() override;

    // ---- the update members ----
    [[nodiscard]] QCoro::Task<void> showOptionalUpdatePrompt(AppUpdateOffer offer);
    [[nodiscard]] QCoro::Task<void> startOrInstallUpdate(AppUpdateOffer offer);
    [[nodiscard]] QCoro::Task<void> installDownloadedUpdate();
    void scheduleUpdateProgressPoll();
    [[nodiscard]] QCoro::Task<void> restoreActiveUpdateProgress();

    // ---- the screens' actions (not awaited) ----
    // The overlay's button: start or install the mandatory offer.
    Q_INVOKABLE void openMandatoryUpdateStore();
    // The card's buttons.
    Q_INVOKABLE void installFromCard();
    Q_INVOKABLE void retryFromCard();
    Q_INVOKABLE void hideProgressCard();

    // The default text of a progress state for an offer.
    [[nodiscard]] static QString updateProgressLabel(const QString& state, const std::optional<AppUpdateOffer>& offer);
    // "Установлено: … • Доступно: …", empty without a latest label.
    [[nodiscard]] static QString versionLine(const AppUpdateOffer& offer);

    [[nodiscard]] const std::optional<AppUpdateOffer>& mandatoryUpdate() const noexcept { return m_mandatoryUpdate; }
    [[nodiscard]] const std::optional<AppUpdateOffer>& optionalUpdate() const noexcept { return m_optionalUpdate; }
    [[nodiscard]] const std::optional<AppUpdateOffer>& activeUpdate() const noexcept { return m_activeUpdate; }
    [[nodiscard]] const AppUpdateProgress& updateProgress() const noexcept { return m_updateProgress; }
    [[nodiscard]] const QString& updateMessage() const noexcept { return m_updateMessage; }
    [[nodiscard]] bool updateBusy() const noexcept { return m_updateBusy; }
    [[nodiscard]] bool updateCardDismissed() const noexcept { return m_updateCardDismissed; }
    [[nodiscard]] bool optionalPromptOpen() const noexcept { return m_optionalPromptOpen; }
    [[nodiscard]] bool updatePromptsReady() const noexcept { return m_updatePromptsReady; }
    [[nodiscard]] bool updateCheckRunning() const noexcept { return m_updateCheckRunning; }
    [[nodiscard]] bool updateRecheckPending() const noexcept { return m_updateRecheckPending; }
    [[nodiscard]] bool updateProgressTimerPending() const { return m_updateProgressTimer.isPending(); }

    [[nodiscard]] QString mandatoryMessage() const;
    [[nodiscard]] QString mandatoryVersionLine() const;
    [[nodiscard]] QString progressState() const { return m_updateProgress.state; }
    [[nodiscard]] bool progressActive() const { return m_updateProgress.active(); }
    [[nodiscard]] bool progressReady() const { return m_updateProgress.ready(); }
    [[nodiscard]] bool progressFailed() const { return m_updateProgress.failed(); }
    [[nodiscard]] bool progressIndeterminate() const { return !m_updateProgress.fraction().has_value(); }
    [[nodiscard]] double progressFraction() const { return m_updateProgress.fraction().value_or(0.0); }
    [[nodiscard]] QString overlayButtonText() const;
    [[nodiscard]] bool overlayButtonEnabled() const { return !m_updateBusy && !m_updateProgress.active(); }
    [[nodiscard]] bool progressCardVisible() const;
    [[nodiscard]] bool cardCanHide() const { return m_updateProgress.state != u"ready"; }
    [[nodiscard]] QString cardStatusText() const;
    [[nodiscard]] QString cardButtonText() const;
    [[nodiscard]] bool cardButtonEnabled() const { return !m_updateBusy; }

    static constexpr qint64 kProgressPollMicros = 850'000;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] bool isActive() const;
    void notify();
    [[nodiscard]] QString messageFrom(const AppUpdateProgress& progress, const std::optional<AppUpdateOffer>& offer) const;
    [[nodiscard]] QCoro::Task<void> runCheck(bool forceOptional, bool requireFresh);
    [[nodiscard]] QCoro::Task<void> pollProgress();
    void spawnTask(QCoro::Task<void> task);

    RootHost& m_root;
    TolvaneAppUpdatesOptions m_options;
    bool m_disposed = false;

    std::optional<AppUpdateOffer> m_mandatoryUpdate;
    std::optional<AppUpdateOffer> m_optionalUpdate;
    std::optional<AppUpdateOffer> m_activeUpdate;
    AppUpdateProgress m_updateProgress;
    TimerHandle m_updateProgressTimer;
    QString m_updateMessage;
    bool m_updateBusy = false;
    bool m_updateCardDismissed = false;
    bool m_optionalPromptOpen = false;
    bool m_updatePromptsReady = false;
    bool m_updateCheckRunning = false;
    std::optional<OneShot<void>> m_updateCheckDone;
    bool m_updateRecheckPending = false;
};

inline constexpr char16_t kUpdateRecheckFailedMessage[] =
    u"Не удалось повторно проверить версию. Обновление по-прежнему обязательно.";

} // namespace vesk
