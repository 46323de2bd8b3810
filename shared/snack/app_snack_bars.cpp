#include "shared/snack/app_snack_bars.h"

#include "core/util/async/qt_timer_source.h"

#include <QLoggingCategory>

#include <exception>

namespace vesk {
namespace {

Q_LOGGING_CATEGORY(lcSnackBars, "vesk.ui.snackbars")

} // namespace

SnackBarController::SnackBarController(AppSnackBars* host, quint64 token) : m_host(host), m_token(token) { }

void SnackBarController::close() const
{
    if (m_host) {
        m_host->close(m_token);
    }
}

bool SnackBarController::isShowing() const
{
    return m_host && m_token != 0 && m_host->token() == m_token;
}

AppSnackBars::AppSnackBars(QObject* parent) : QObject(parent) { }

AppSnackBars::~AppSnackBars() = default;

QString AppSnackBars::displayText(SnackBarKind kind, const QString& text) const
{
    if (kind != SnackBarKind::Error) {
        return text.trimmed();
    }
    return m_wording ? m_wording(text) : fallbackErrorWording(text);
}

TimerSource& AppSnackBars::timers()
{
    if (m_timers) {
        return *m_timers;
    }
    if (!m_ownTimers) {
        m_ownTimers = std::make_unique<QtTimerSource>();
    }
    return *m_ownTimers;
}

SnackBarController AppSnackBars::showAppSnackBar(SnackBarRequest request)
{
    // The bar shown goes at once, with its timer.
    m_timer.cancel();
    const quint64 token = ++m_lastToken;
    m_text = displayText(request.kind.value, request.text);
    m_request = std::move(request);
    m_token = token;
    QPointer<AppSnackBars> self(this);
    m_timer = timers().schedule(kDurationMicros, [self, token] {
        if (self) {
            self->close(token);
        }
    });
    Q_EMIT changed();
    return SnackBarController(this, token);
}

void AppSnackBars::show(const QString& text, int kind)
{
    showAppSnackBar({.kind = kind == static_cast<int>(SnackBarKind::Error) ? SnackBarKind::Error
                                                                             : SnackBarKind::Information,
                     .text = text});
}

void AppSnackBars::pointerDismiss()
{
    close(m_token);
}

void AppSnackBars::pressAction()
{
    const quint64 token = m_token;
    if (token == 0) {
        return;
    }
    // Copied: the handler may show another bar.
    const std::function<void()> handler = m_request.onAction;
    struct CloseAfter {
        AppSnackBars* host;
        quint64 token;
        ~CloseAfter() { host->close(token); }
    } closeAfter{this, token};
    if (handler) {
        handler();
    }
}

void AppSnackBars::actionPressed()
{
    try {
        pressAction();
    } catch (const std::exception& error) {
        qCWarning(lcSnackBars) << "A snack-bar action failed:" << error.what();
    } catch (...) {
        qCWarning(lcSnackBars) << "A snack-bar action failed";
    }
}

void AppSnackBars::close(quint64 token)
{
    if (token == 0 || token != m_token) {
        return;
    }
    m_timer.cancel();
    m_token = 0;
    m_text.clear();
    m_request = {.kind = SnackBarKind::Information};
    Q_EMIT changed();
}

} // namespace vesk
