#include "shared/media_viewer/mature_content_gate_state.h"

#include "shared/navigation/ui_host.h"

#include <QPointer>

namespace vesk {

MatureContentGateState::MatureContentGateState(QObject* parent)
    : QObject(parent)
{
}

MatureContentGateState::~MatureContentGateState() = default;

QUrl MatureContentGateState::confirmDialogUrl()
{
    return QUrl(QStringLiteral("qrc:/Vesk/Ui/media_viewer/MatureContentConfirmDialog.qml"));
}

QString MatureContentGateState::confirmRouteName()
{
    return QStringLiteral("mature-content-confirm-dialog");
}

void MatureContentGateState::setMature(bool mature)
{
    if (m_mature != mature) {
        m_mature = mature;
        coverAgain();
    }
}

void MatureContentGateState::setContentId(const QString& contentId)
{
    if (m_contentId != contentId) {
        m_contentId = contentId;
        coverAgain();
    }
}

void MatureContentGateState::coverAgain()
{
    ++m_generation;
    m_revealed = false;
    Q_EMIT changed();
}

void MatureContentGateState::setNavigator(QObject* navigator)
{
    if (m_navigator.object() != navigator) {
        m_navigator.setObject(navigator);
        Q_EMIT navigatorChanged();
    }
}

void MatureContentGateState::requestReveal()
{
    if (!covered() || m_asking) {
        return;
    }
    spawnScreenTask(this, m_runtime, ask());
}

QCoro::Task<void> MatureContentGateState::ask()
{
    UiHost* host = m_navigator.host();
    if (host == nullptr) {
        co_return;
    }
    const quint64 generation = m_generation;
    m_asking = true;
    Q_EMIT changed();
    RouteRequest dialog;
    dialog.kind = RouteKind::Dialog;
    dialog.url = confirmDialogUrl();
    dialog.name = confirmRouteName();
    QPointer<MatureContentGateState> self(this);
    // The answer arrives once the dialog has finished closing.
    const QVariant answer = co_await showRoute(*host, std::move(dialog));
    if (!self) {
        co_return;
    }
    m_asking = false;
    if (answer.toBool() && generation == m_generation && covered()) {
        m_revealed = true;
        Q_EMIT changed();
        Q_EMIT revealConfirmed();
        co_return;
    }
    Q_EMIT changed();
}

} // namespace vesk
