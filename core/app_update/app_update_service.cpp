#include "core/app_update/app_update_service.h"

#include "core/api/tolvane_api.h"
#include "core/app_update/app_info_bridge.h"
#include "core/app_update/policy_values.h"
#include "core/app_update/release_policy.h"
#include "core/json/json_parser.h"
#include "core/json/json_writer.h"
#include "core/storage/preferences_store.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/async/with_timeout.h"
#include "core/util/clock.h"
#include "core/util/errors.h"

#include <exception>

namespace vesk {

namespace {

// Beyond this a stored fetch time cannot be a real one (the ECMAScript date range).
constexpr qint64 kMaxPolicyMillis = 8'640'000'000'000'000;

struct CachedPolicy {
    JsonObject release;
    qint64 fetchedAtMillis = 0;
};

} // namespace

AppUpdateService::AppUpdateService(AppUpdateServiceOptions options) : m_options(std::move(options))
{
    if (!m_options.clock) {
        m_options.clock = &SystemClock::system();
    }
    if (!m_options.timers) {
        m_options.timers = std::make_shared<QtTimerSource>();
    }
}

QCoro::Task<std::optional<AppUpdateOffer>> AppUpdateService::check(bool requireFresh)
{
    const auto keep = shared_from_this();
    const std::optional<AppInstallationInfo> info = co_await m_options.bridge->read();
    if (!info || info->storeManagesUpdates()) {
        co_return std::nullopt;
    }
    PreferencesStore& preferences = *m_options.preferences;
    const QString policyKey = QString::fromUtf16(kPolicyKey);

    JsonObject release;
    qint64 policyMillis = 0;
    std::exception_ptr fetchError;
    try {
        QCoro::Task<JsonObject> fetch = withTimeout(m_options.api->getJson(QStringLiteral("/public/config/")),
                                                    kFetchTimeoutMicros, *m_options.timers);
        const JsonObject config = co_await std::move(fetch);
        release = policy_values::map(config.value(u"app_release"));
        if (release.isEmpty()) {
            preferences.remove(policyKey);
            co_return std::nullopt;
        }
        policyMillis = m_options.clock->now().millis();
        JsonObject stored;
        stored.insert(QStringLiteral("fetched_at_ms"), JsonValue(policyMillis));
        stored.insert(QStringLiteral("release"), JsonValue(release));
        if (!preferences.setString(policyKey, writeJsonString(JsonValue(stored)))) {
            throw StateError(QStringLiteral("Release policy could not be stored"));
        }
    } catch (...) {
        fetchError = std::current_exception();
    }

    if (fetchError) {
        const std::optional<QString> storedText = preferences.getString(policyKey);
        if (requireFresh || !storedText || storedText->trimmed().isEmpty()) {
            std::rethrow_exception(fetchError);
        }
        const std::optional<JsonValue> stored = tryParseJson(storedText->toUtf8());
        const JsonObject storedObject = stored ? policy_values::map(*stored) : JsonObject();
        release = policy_values::map(storedObject.value(u"release"));
        policyMillis = policy_values::integer(storedObject.value(u"fetched_at_ms"));
        if (release.isEmpty() || policyMillis < 1 || policyMillis > kMaxPolicyMillis) {
            preferences.remove(policyKey);
            co_return std::nullopt;
        }
    }

    std::optional<AppUpdateOffer> offer = updateFromPolicy(release, *info);
    if (offer && !offer->isMandatory()) {
        const qint64 age = m_options.clock->now().micros() - policyMillis * 1000;
        if (age > kOptionalPolicyMaxAgeMicros) {
            co_return std::nullopt;
        }
    }
    co_return offer;
}

QCoro::Task<bool> AppUpdateService::shouldPromptOptional(AppUpdateOffer offer, bool force)
{
    if (offer.isMandatory() || force) {
        co_return true;
    }
    const std::optional<qint64> deferredAt = m_options.preferences->getInt(offer.promptKey());
    if (!deferredAt || *deferredAt <= 0) {
        co_return true;
    }
    const qint64 since = m_options.clock->now().micros() - *deferredAt * 1000;
    co_return since >= kPromptIntervalMicros;
}

QCoro::Task<void> AppUpdateService::deferOptional(AppUpdateOffer offer)
{
    if (offer.isMandatory()) {
        co_return;
    }
    m_options.preferences->setInt(offer.promptKey(), m_options.clock->now().millis());
    co_return;
}

QCoro::Task<bool> AppUpdateService::confirmedFresh(AppUpdateOffer offer)
{
    std::optional<AppUpdateOffer> fresh;
    try {
        fresh = co_await check(true);
    } catch (...) {
        fresh.reset();
    }
    co_return fresh && fresh->sameRelease(offer);
}

QCoro::Task<AppUpdateProgress> AppUpdateService::startUpdate(AppUpdateOffer offer)
{
    const auto keep = shared_from_this();
    const bool verifiedChannel =
        offer.channel == AppUpdateChannel::androidApk || offer.channel == AppUpdateChannel::windowsInstaller;
    if ((offer.channel == AppUpdateChannel::androidApk && !offer.hasVerifiedApk())
        || (offer.channel == AppUpdateChannel::windowsInstaller && !offer.hasVerifiedInstaller())) {
        co_return AppUpdateProgress::failedWith(
            QStringLiteral("Файл обновления не содержит данных для безопасной проверки."));
    }
    if (verifiedChannel && !co_await confirmedFresh(offer)) {
        co_return AppUpdateProgress::failedWith(QStringLiteral(
            "Не удалось подтвердить актуальность обновления. Проверьте подключение и повторите попытку."));
    }
    AppUpdateProgress started = co_await m_options.bridge->startUpdate(offer);
    co_return started;
}

QCoro::Task<AppUpdateProgress> AppUpdateService::installUpdate(AppUpdateOffer offer)
{
    const auto keep = shared_from_this();
    const bool verifiedChannel =
        offer.channel == AppUpdateChannel::androidApk || offer.channel == AppUpdateChannel::windowsInstaller;
    if (verifiedChannel && !co_await confirmedFresh(offer)) {
        co_return AppUpdateProgress::failedWith(
            QStringLiteral("Эта версия больше не опубликована. Проверьте обновления ещё раз."));
    }
    AppUpdateProgress installed = co_await m_options.bridge->installUpdate(offer);
    co_return installed;
}

} // namespace vesk
