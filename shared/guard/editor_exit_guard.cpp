#include "shared/guard/editor_exit_guard.h"

#include "shared/navigation/ui_host.h"
#include "shared/snack/app_snack_bars.h"

#include "core/util/async/frame_clock.h"
#include "core/util/async/spawn.h"

#include <QPointer>

namespace vesk {

EditorExitGuard::EditorExitGuard(UiHost& host, RouteId route, FrameClock& frameClock, const AsyncRuntime& runtime,
                                 Options options, QObject* parent)
    : QObject(parent), m_host(host), m_route(route), m_frameClock(frameClock), m_runtime(runtime),
      m_options(std::move(options))
{
    QPointer<EditorExitGuard> self(this);
    m_host.setPopGuard(m_route, {
                                    .canPop = [self] { return !self || self->popAllowed(); },
                                    .onPopBlocked =
                                        [self] {
                                            if (self) {
                                                spawn(self->m_runtime, self->decide());
                                            }
                                        },
                                });
}

EditorExitGuard::~EditorExitGuard()
{
    m_host.setPopGuard(m_route, {});
}

QUrl EditorExitGuard::dialogUrl()
{
    return QUrl(QStringLiteral("qrc:/Vesk/Ui/guard/EditorExitDialog.qml"));
}

QString EditorExitGuard::busyHint()
{
    return QStringLiteral("Дождитесь завершения отправки. Результат появится здесь.");
}

QString EditorExitGuard::failureHint()
{
    return QStringLiteral("Не удалось завершить действие с черновиком. Редактор остаётся открытым.");
}

void EditorExitGuard::setDirty(bool dirty)
{
    if (m_dirty != dirty) {
        m_dirty = dirty;
        Q_EMIT changed();
    }
}

void EditorExitGuard::setBusy(bool busy)
{
    if (m_busy == busy) {
        return;
    }
    m_busy = busy;
    Q_EMIT changed();
    if (busy) {
        Q_EMIT busyStarted();
    }
}

void EditorExitGuard::requestBack()
{
    m_host.maybePop();
}

void EditorExitGuard::showHint(const QString& text)
{
    if (AppSnackBars* bars = m_host.snackBars()) {
        bars->showAppSnackBar({.kind = SnackBarKind::Information, .text = text});
    }
}

QCoro::Task<void> EditorExitGuard::decide()
{
    if (m_resolving) {
        co_return;
    }
    if (m_busy) {
        showHint(busyHint());
        co_return;
    }
    m_resolving = true;
    Q_EMIT changed();
    QPointer<EditorExitGuard> self(this);
    // Copied: they must outlive this guard while they run.
    const SaveCallback onSave = m_options.onSave;
    const DiscardCallback onDiscard = m_options.onDiscard;

    RouteRequest dialog;
    dialog.kind = RouteKind::Dialog;
    dialog.url = dialogUrl();
    dialog.name = QStringLiteral("editor-exit");
    dialog.dismissible = true;
    dialog.properties = {
        {QStringLiteral("title"), QStringLiteral("Сохранить изменения?")},
        {QStringLiteral("message"), m_options.message},
        {QStringLiteral("saveLabel"), m_options.saveLabel},
        {QStringLiteral("hasSave"), static_cast<bool>(onSave)},
    };
    const QVariant choice = co_await showRoute(m_host, std::move(dialog));
    if (!self) {
        co_return;
    }
    const QString answer = choice.toString();
    try {
        if (answer == u"save" && onSave) {
            const bool saved = co_await onSave();
            if (self && saved && m_host.canPop()) {
                leave();
            }
        } else if (answer == u"discard") {
            if (onDiscard) {
                co_await onDiscard();
            }
            if (self && m_host.canPop()) {
                leave();
            }
        }
    } catch (...) {
        if (self) {
            showHint(failureHint());
        }
    }
    if (self) {
        m_resolving = false;
        Q_EMIT changed();
    }
}

void EditorExitGuard::leave()
{
    m_leaving = true;
    Q_EMIT changed();
    // Popping waits for the frame that lets the page go.
    m_frameClock.afterNextFrame(this, [this] { m_host.pop(m_route); });
}

} // namespace vesk
