#include "features/support/support_view_services.h"

#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"
#include "core/util/async/qt_timer_source.h"
#include "features/legal/legal_navigation.h"
#include "shared/file_picker/qml_file_open_dialog.h"
#include "shared/services/ui_services.h"

#include <QDesktopServices>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace vesk {

namespace {

QWindow* windowOf(const QObject* view)
{
    for (const QObject* object = view; object; object = object->parent()) {
        if (const auto* item = qobject_cast<const QQuickItem*>(object)) {
            return item->window();
        }
    }
    return nullptr;
}

} // namespace

SupportViewServices::SupportViewServices() : m_opener([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

SupportViewServices::~SupportViewServices() = default;

void SupportViewServices::setAppState(AppState* state)
{
    m_state = state;
}

AppState* SupportViewServices::appState(const QObject* view) const
{
    if (m_state) {
        return m_state.data();
    }
    if (qmlEngine(view) == nullptr) {
        return nullptr;
    }
    return &AppStateScope::of(view);
}

UiHost* SupportViewServices::host(const QObject* view) const
{
    return m_host ? m_host : enclosingNavigator(view, m_navigatorObject);
}

FileOpenDialog& SupportViewServices::fileDialog(const QObject* view)
{
    if (m_dialog) {
        return *m_dialog;
    }
    if (!m_ownDialog) {
        m_ownDialog = std::make_unique<QmlFileOpenDialog>(qmlEngine(view), windowOf(view));
    }
    return *m_ownDialog;
}

TimerSource& SupportViewServices::timers(const QObject* view)
{
    if (m_timers) {
        return *m_timers;
    }
    if (UiServices* services = UiServices::of(view)) {
        return services->timers();
    }
    if (!m_ownTimers) {
        m_ownTimers = std::make_unique<QtTimerSource>();
    }
    return *m_ownTimers;
}

LifecycleService* SupportViewServices::lifecycle(const QObject* view) const
{
    if (m_lifecycle) {
        return m_lifecycle;
    }
    UiServices* services = UiServices::of(view);
    return services ? &services->lifecycle() : nullptr;
}

} // namespace vesk
