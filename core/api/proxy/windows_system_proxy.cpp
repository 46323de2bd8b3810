#include "core/api/proxy/windows_system_proxy.h"

#include "core/api/proxy/environment_proxy.h"
#include "core/api/proxy/proxy_choice.h"
#include "core/api/proxy/windows_manual_proxy.h"
#include "core/util/async/qt_timer_source.h"
#include "core/util/async/with_timeout.h"

#include <QMutexLocker>
#include <QVariantMap>

namespace vesk {

namespace {

QString textEntry(const QVariantMap& map, const QString& key)
{
    const QVariant value = map.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QCoro::Task<void> reloadInto(std::weak_ptr<WindowsSystemProxy> weak, SystemProxyQuery query,
                             std::shared_ptr<TimerSource> timers)
{
    QVariant answer;
    try {
        QCoro::Task<QVariant> call = query();
        answer = co_await withTimeout(std::move(call), WindowsSystemProxy::kQueryTimeoutMicros, *timers,
                                      QStringLiteral("getSystemProxy timed out"));
    } catch (...) {
        // Time-out, no handler, an error answer: the last settings stay.
        co_return;
    }
    const std::shared_ptr<WindowsSystemProxy> self = weak.lock();
    if (!self) {
        co_return;
    }
    const QVariantMap map = answer.typeId() == QMetaType::QVariantMap ? answer.toMap() : QVariantMap();
    self->applySettings(textEntry(map, QStringLiteral("proxy")), textEntry(map, QStringLiteral("bypass")));
}

} // namespace

WindowsSystemProxy::WindowsSystemProxy(WindowsSystemProxyOptions options)
    : m_query(std::move(options.query)),
      m_timers(options.timers ? std::move(options.timers) : std::make_shared<QtTimerSource>()),
      m_environment(std::move(options.environment))
{
}

WindowsSystemProxy::~WindowsSystemProxy() = default;

QCoro::Task<std::shared_ptr<WindowsSystemProxy>> WindowsSystemProxy::install(WindowsSystemProxyOptions options)
{
    auto instance = std::make_shared<WindowsSystemProxy>(std::move(options));
    QCoro::Task<void> first = instance->reload();
    co_await std::move(first);
    HttpOverrides::setCurrent(instance);
    instance->scheduleRefresh();
    co_return instance;
}

QCoro::Task<void> WindowsSystemProxy::reload()
{
    if (!m_query) {
        return []() -> QCoro::Task<void> { co_return; }();
    }
    return reloadInto(weak_from_this(), m_query, m_timers);
}

void WindowsSystemProxy::scheduleRefresh()
{
    std::weak_ptr<WindowsSystemProxy> weak = weak_from_this();
    m_refresh = m_timers->schedule(kRefreshIntervalMicros, [weak] {
        if (const auto self = weak.lock()) {
            self->scheduleRefresh();
            // Not awaited: the next tick comes whatever this one does.
            [[maybe_unused]] QCoro::Task<void> refresh = self->reload();
        }
    });
}

void WindowsSystemProxy::applySettings(QString proxy, QString bypass)
{
    const QMutexLocker lock(&m_mutex);
    m_proxy = std::move(proxy);
    m_bypass = std::move(bypass);
}

QString WindowsSystemProxy::proxy() const
{
    const QMutexLocker lock(&m_mutex);
    return m_proxy;
}

QString WindowsSystemProxy::bypass() const
{
    const QMutexLocker lock(&m_mutex);
    return m_bypass;
}

QString WindowsSystemProxy::findProxyFromEnvironment(const QUrl& url, const QProcessEnvironment& environment) const
{
    QString proxyText;
    QString bypassText;
    {
        const QMutexLocker lock(&m_mutex);
        proxyText = m_proxy;
        bypassText = m_bypass;
    }
    if (std::optional<QString> manual = windowsManualProxyFor(url, bypassText, proxyText)) {
        return *manual;
    }
    return environmentProxyFor(url, environment);
}

QNetworkProxy WindowsSystemProxy::proxyFor(const QUrl& url) const
{
    return networkProxyForChoice(findProxyFromEnvironment(url, m_environment));
}

} // namespace vesk
