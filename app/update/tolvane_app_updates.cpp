#include "app/update/tolvane_app_updates.h"

#include "core/app_update/app_info_bridge.h"
#include "core/app_update/app_update_service.h"
#include "core/app_update/backend_binding_at_start.h"
#include "core/state/app_state.h"
#include "core/state/content/app_state_content.h"
#include "core/util/async/spawn.h"
#include "shared/navigation/ui_host.h"

#include <QPointer>
#include <QUrl>

namespace vesk {

namespace {

bool sameOffer(const std::optional<AppUpdateOffer>& a, const AppUpdateOffer& b)
{
    return a && a->promptKey() == b.promptKey();
}

RouteRequest optionalDialogRoute(const AppUpdateOffer& offer)
{
    RouteRequest request;
    request.url = QUrl(QStringLiteral("qrc:/Vesk/App/OptionalAppUpdateDialog.qml"));
    request.name = QStringLiteral("OptionalAppUpdateDialog");
    request.kind = RouteKind::Dialog;
    request.dismissible = false;
    request.properties = QVariantMap{
        {QStringLiteral("message"), offer.message},
        {QStringLiteral("versionLine"), TolvaneAppUpdates::versionLine(offer)},
    };
    return request;
}

} // namespace

TolvaneAppUpdates::TolvaneAppUpdates(RootHost& root, TolvaneAppUpdatesOptions options, QObject* parent)
    : QObject(parent), m_root(root), m_options(std::move(options))
{
}

TolvaneAppUpdates::~TolvaneAppUpdates()
{
    m_updateProgressTimer.cancel();
    // Later callers of a check that can no longer end must not wait forever.
    if (m_updateCheckDone) {
        m_updateCheckDone->complete();
    }
}

bool TolvaneAppUpdates::isActive() const
{
    return !m_disposed && m_root.isMounted();
}

void TolvaneAppUpdates::notify()
{
    Q_EMIT changed();
    m_root.rebuild();
}

void TolvaneAppUpdates::spawnTask(QCoro::Task<void> task)
{
    spawn(m_root.state().asyncRuntime(), std::move(task));
}

QString TolvaneAppUpdates::updateProgressLabel(const QString& state, const std::optional<AppUpdateOffer>& offer)
{
    const bool ruStore = offer && offer->channel == AppUpdateChannel::androidRuStore;
    if (state == u"pending") {
        return ruStore ? QStringLiteral("RuStore готовит загрузку обновления.")
                       : QStringLiteral("Обновление поставлено в очередь на загрузку.");
    }
    if (state == u"downloading") {
        return QStringLiteral("Обновление загружается в фоне. Можно продолжать пользоваться VESK.");
    }
    if (state == u"validating") {
        return QStringLiteral("Проверяем целостность и версию файла обновления.");
    }
    if (state == u"ready") {
        return QStringLiteral("Обновление загружено и готово к установке.");
    }
    if (state == u"installing") {
        return QStringLiteral("Подтвердите установку в системном окне.");
    }
    if (state == u"installer_opened") {
        return QStringLiteral("Установщик открыт. Если вы отменили установку, его можно открыть снова.");
    }
    if (state == u"store_opened") {
        return offer && offer->channel == AppUpdateChannel::iosAppStore ? QStringLiteral("App Store открыт.")
                                                                       : QStringLiteral("RuStore открыт.");
    }
    if (state == u"failed") {
        return QStringLiteral("Не удалось подготовить обновление.");
    }
    return {};
}

QString TolvaneAppUpdates::versionLine(const AppUpdateOffer& offer)
{
    const QString latest = offer.latestLabel();
    if (latest.isEmpty()) {
        return {};
    }
    return QStringLiteral("Установлено: ") + offer.currentLabel() + QStringLiteral("  •  Доступно: ") + latest;
}

QString TolvaneAppUpdates::messageFrom(const AppUpdateProgress& progress, const std::optional<AppUpdateOffer>& offer) const
{
    return progress.message.isEmpty() ? updateProgressLabel(progress.state, offer) : progress.message;
}

// ---- checking ----

QCoro::Task<void> TolvaneAppUpdates::checkForMandatoryUpdate(bool forceOptional, bool requireFresh)
{
    if (m_updateCheckRunning) {
        if (forceOptional || requireFresh) {
            m_updateRecheckPending = true;
        }
        if (m_updateCheckDone) {
            const OneShot<void> running = *m_updateCheckDone;
            co_await running.wait();
        }
        co_return;
    }
    m_updateCheckRunning = true;
    m_updateCheckDone = OneShot<void>();
    OneShot<void> done = *m_updateCheckDone;
    QPointer<TolvaneAppUpdates> guard(this);
    try {
        co_await runCheck(forceOptional, requireFresh);
    } catch (...) {
        if (guard && guard->isActive() && guard->m_mandatoryUpdate) {
            guard->m_updateMessage = QString::fromUtf16(kUpdateRecheckFailedMessage);
            guard->notify();
        }
    }
    if (guard) {
        m_updateCheckRunning = false;
        m_updateCheckDone.reset();
    }
    done.complete();
    if (guard && isActive() && m_updateRecheckPending) {
        m_updateRecheckPending = false;
        spawnTask(checkForMandatoryUpdate(true, true));
    }
}

QCoro::Task<void> TolvaneAppUpdates::runCheck(bool forceOptional, bool requireFresh)
{
    QPointer<TolvaneAppUpdates> guard(this);
    const std::shared_ptr<AppUpdateService> service = m_options.service;
    const std::shared_ptr<AppInfoBridge> bridge = m_options.bridge;
    const std::optional<AppUpdateOffer> offer = co_await service->check(requireFresh);
    if (!guard || !isActive()) {
        co_return;
    }
    AppState& state = m_root.state();
    if (offer && offer->isMandatory()) {
        state.setUpdateRequired(true);
        state.content().stopNotificationPulse();
        const bool sameActive = sameOffer(m_activeUpdate, *offer);
        m_mandatoryUpdate = offer;
        m_optionalUpdate.reset();
        m_activeUpdate = offer;
        if (!sameActive) {
            m_updateProgress = AppUpdateProgress();
        }
        notify();
        co_await restoreActiveUpdateProgress();
        co_return;
    }

    const bool wasRequired = state.updateRequired();
    state.setUpdateRequired(false);
    m_mandatoryUpdate.reset();
    m_optionalUpdate = offer;
    if (!offer) {
        m_activeUpdate.reset();
        m_updateProgress = AppUpdateProgress();
        m_updateMessage.clear();
    }
    notify();
    if (wasRequired && state.token() && !state.token()->isEmpty() && !state.loading()) {
        spawnTask(state.refreshRemote(true));
    }
    if (!offer) {
        co_return;
    }

    const AppUpdateProgress running = co_await bridge->updateProgress();
    if (!guard || !isActive()) {
        co_return;
    }
    if (!running.idle() && running.state != u"store_opened") {
        m_activeUpdate = offer;
        m_updateProgress = running;
        m_updateCardDismissed = false;
        m_updateMessage = messageFrom(running, offer);
        notify();
        scheduleUpdateProgressPoll();
        co_return;
    }

    const bool allowed = co_await service->shouldPromptOptional(*offer, forceOptional);
    if (!guard || !isActive() || !allowed) {
        co_return;
    }
    const AppUpdateOffer proposed = *offer;
    m_root.afterNextFrame([guard, proposed] {
        if (guard) {
            guard->spawnTask(guard->showOptionalUpdatePrompt(proposed));
        }
    });
}

QCoro::Task<void> TolvaneAppUpdates::consumeInitialUpdatePushOrCheck()
{
    QPointer<TolvaneAppUpdates> guard(this);
    bool openedFromPush = false;
    if (m_options.consumeInitialAppUpdateOpen) {
        try {
            openedFromPush = co_await m_options.consumeInitialAppUpdateOpen();
        } catch (...) {
            openedFromPush = false;
        }
    }
    if (!guard || openedFromPush) {
        co_return;
    }
    co_await checkForMandatoryUpdate();
}

QCoro::Task<void> TolvaneAppUpdates::afterFirstLoad()
{
    QPointer<TolvaneAppUpdates> guard(this);
    m_updatePromptsReady = true;
    if (!isActive() || !m_optionalUpdate) {
        co_return;
    }
    const AppUpdateOffer offer = *m_optionalUpdate;
    // An update of it already under way shows in the card instead.
    if (sameOffer(m_activeUpdate, offer) && !m_updateProgress.idle()) {
        co_return;
    }
    bool allowed = false;
    try {
        allowed = co_await m_options.service->shouldPromptOptional(offer, false);
    } catch (...) {
        allowed = false;
    }
    if (!guard || !allowed) {
        co_return;
    }
    co_await showOptionalUpdatePrompt(offer);
}

QCoro::Task<bool> TolvaneAppUpdates::prepareBackendBinding()
{
    if (!m_options.backendBinding) {
        co_return true;
    }
    const std::shared_ptr<BackendBindingAtStart> binding = m_options.backendBinding;
    const bool prepared = co_await binding->prepareBackendBinding();
    co_return prepared;
}

void TolvaneAppUpdates::dispose()
{
    m_disposed = true;
    m_updateProgressTimer.cancel();
}

// ---- the optional prompt ----

QCoro::Task<void> TolvaneAppUpdates::showOptionalUpdatePrompt(AppUpdateOffer offer)
{
    UiHost* navigator = m_root.mainNavigator();
    if (!isActive() || !m_updatePromptsReady || m_root.state().loading() || m_optionalPromptOpen || m_mandatoryUpdate
        || !sameOffer(m_optionalUpdate, offer) || !navigator) {
        co_return;
    }
    QPointer<TolvaneAppUpdates> guard(this);
    const std::shared_ptr<AppUpdateService> service = m_options.service;
    m_optionalPromptOpen = true;
    const RouteId route = navigator->push(optionalDialogRoute(offer));
    // Back does not close it; only its two buttons do.
    navigator->setPopGuard(route, PopGuard{.canPop = [] { return false; }, .onPopBlocked = {}});
    const QVariant answer = co_await navigator->whenClosed(route);
    if (!guard) {
        co_return;
    }
    m_optionalPromptOpen = false;
    co_await service->deferOptional(offer);
    if (answer.toBool() && guard && isActive()) {
        co_await startOrInstallUpdate(offer);
    }
}

// ---- starting, installing, polling ----

QCoro::Task<void> TolvaneAppUpdates::startOrInstallUpdate(AppUpdateOffer offer)
{
    if (m_updateBusy) {
        co_return;
    }
    if (sameOffer(m_activeUpdate, offer) && m_updateProgress.ready()) {
        co_await installDownloadedUpdate();
        co_return;
    }
    QPointer<TolvaneAppUpdates> guard(this);
    const std::shared_ptr<AppUpdateService> service = m_options.service;
    m_updateBusy = true;
    m_activeUpdate = offer;
    m_updateCardDismissed = false;
    m_updateProgress = AppUpdateProgress::of(QStringLiteral("pending"));
    m_updateMessage.clear();
    notify();
    AppUpdateProgress result;
    try {
        result = co_await service->startUpdate(offer);
    } catch (...) {
        result = AppUpdateProgress::failedWith(updateProgressLabel(QStringLiteral("failed"), offer));
    }
    if (!guard || !isActive()) {
        co_return;
    }
    m_updateBusy = false;
    m_updateProgress = result;
    m_updateMessage = messageFrom(result, offer);
    if (!offer.isMandatory() && result.state == u"store_opened") {
        m_activeUpdate.reset();
    }
    notify();
    scheduleUpdateProgressPoll();
}

QCoro::Task<void> TolvaneAppUpdates::installDownloadedUpdate()
{
    if (m_updateBusy || !m_activeUpdate) {
        co_return;
    }
    QPointer<TolvaneAppUpdates> guard(this);
    const std::shared_ptr<AppUpdateService> service = m_options.service;
    const AppUpdateOffer offer = *m_activeUpdate;
    m_updateBusy = true;
    m_updateMessage.clear();
    notify();
    AppUpdateProgress result;
    try {
        result = co_await service->installUpdate(offer);
    } catch (...) {
        result = AppUpdateProgress::failedWith(updateProgressLabel(QStringLiteral("failed"), offer));
    }
    if (!guard || !isActive()) {
        co_return;
    }
    m_updateBusy = false;
    m_updateProgress = result;
    m_updateMessage = messageFrom(result, m_activeUpdate);
    notify();
    scheduleUpdateProgressPoll();
}

void TolvaneAppUpdates::scheduleUpdateProgressPoll()
{
    m_updateProgressTimer.cancel();
    if (!isActive() || !m_updateProgress.active() || !m_activeUpdate || !m_options.timers) {
        return;
    }
    QPointer<TolvaneAppUpdates> guard(this);
    m_updateProgressTimer = m_options.timers->schedule(kProgressPollMicros, [guard] {
        if (guard) {
            guard->spawnTask(guard->pollProgress());
        }
    });
}

QCoro::Task<void> TolvaneAppUpdates::pollProgress()
{
    QPointer<TolvaneAppUpdates> guard(this);
    const std::shared_ptr<AppInfoBridge> bridge = m_options.bridge;
    const AppUpdateProgress record = co_await bridge->updateProgress();
    if (!guard || !isActive()) {
        co_return;
    }
    m_updateProgress = record;
    if (record.ready() || record.failed()) {
        m_updateCardDismissed = false;
    }
    if (!record.message.isEmpty()) {
        m_updateMessage = record.message;
    } else if (m_activeUpdate) {
        m_updateMessage = updateProgressLabel(record.state, m_activeUpdate);
    }
    notify();
    scheduleUpdateProgressPoll();
}

QCoro::Task<void> TolvaneAppUpdates::restoreActiveUpdateProgress()
{
    if (!isActive() || !m_activeUpdate) {
        co_return;
    }
    QPointer<TolvaneAppUpdates> guard(this);
    const std::shared_ptr<AppInfoBridge> bridge = m_options.bridge;
    const AppUpdateProgress record = co_await bridge->updateProgress();
    if (!guard || !isActive() || record.idle()) {
        co_return;
    }
    m_updateProgress = record;
    if (!record.message.isEmpty()) {
        m_updateMessage = record.message;
    }
    notify();
    scheduleUpdateProgressPoll();
}

// ---- the screens ----

void TolvaneAppUpdates::openMandatoryUpdateStore()
{
    if (m_mandatoryUpdate) {
        spawnTask(startOrInstallUpdate(*m_mandatoryUpdate));
    }
}

void TolvaneAppUpdates::installFromCard()
{
    spawnTask(installDownloadedUpdate());
}

void TolvaneAppUpdates::retryFromCard()
{
    if (m_activeUpdate) {
        spawnTask(startOrInstallUpdate(*m_activeUpdate));
    }
}

void TolvaneAppUpdates::hideProgressCard()
{
    if (!cardCanHide()) {
        return;
    }
    m_updateCardDismissed = true;
    notify();
}

QString TolvaneAppUpdates::mandatoryMessage() const
{
    return m_mandatoryUpdate ? m_mandatoryUpdate->message : QString();
}

QString TolvaneAppUpdates::mandatoryVersionLine() const
{
    return m_mandatoryUpdate ? versionLine(*m_mandatoryUpdate) : QString();
}

QString TolvaneAppUpdates::overlayButtonText() const
{
    if (!overlayButtonEnabled()) {
        return QStringLiteral("Подготавливаем обновление…");
    }
    return m_updateProgress.ready() ? QStringLiteral("Установить") : QStringLiteral("Обновить");
}

bool TolvaneAppUpdates::progressCardVisible() const
{
    return !m_mandatoryUpdate && m_activeUpdate && !m_updateCardDismissed;
}

QString TolvaneAppUpdates::cardStatusText() const
{
    return m_updateMessage.isEmpty() ? updateProgressLabel(m_updateProgress.state, m_activeUpdate) : m_updateMessage;
}

QString TolvaneAppUpdates::cardButtonText() const
{
    if (m_updateProgress.ready()) {
        return QStringLiteral("Установить");
    }
    if (m_updateProgress.failed()) {
        return QStringLiteral("Повторить");
    }
    return {};
}

} // namespace vesk
