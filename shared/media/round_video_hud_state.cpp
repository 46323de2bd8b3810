#include "shared/media/round_video_hud_state.h"

#include "shared/services/ui_services.h"

#include <QPointer>

namespace vesk {

RoundVideoHudState::RoundVideoHudState(QObject* parent) : QObject(parent) {}

RoundVideoHudState::RoundVideoHudState(TimerSource& timers, QObject* parent) : QObject(parent), m_timers(&timers)
{
    armHide();
}

void RoundVideoHudState::componentComplete()
{
    if (!m_timers) {
        if (UiServices* services = UiServices::of(this)) {
            m_timers = &services->timers();
        }
    }
    if (m_visible) {
        armHide();
    }
}

void RoundVideoHudState::armHide()
{
    if (!m_timers) {
        return;
    }
    QPointer<RoundVideoHudState> self(this);
    m_hide = m_timers->schedule(kHideMicros, [self] {
        if (self) {
            self->hideHud();
        }
    });
}

void RoundVideoHudState::hideHud()
{
    m_hide.cancel();
    if (m_visible) {
        m_visible = false;
        Q_EMIT hudVisibleChanged();
    }
}

void RoundVideoHudState::toggleHud()
{
    if (m_visible) {
        hideHud();
        return;
    }
    m_visible = true;
    Q_EMIT hudVisibleChanged();
    armHide();
}

void RoundVideoHudState::seekStarted()
{
    m_hide.cancel();
}

void RoundVideoHudState::seekEnded()
{
    armHide();
}

} // namespace vesk
