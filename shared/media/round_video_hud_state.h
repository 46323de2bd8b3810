#pragma once

#include "core/util/async/timer_source.h"

#include <QObject>

namespace vesk {

// The round video player's auto-hiding HUD: visible at creation and hidden
// 3 s later (also while paused); a tap toggles it; a scrub holds it open.
class RoundVideoHudState : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hudVisible READ hudVisible NOTIFY hudVisibleChanged)

public:
    static constexpr qint64 kHideMicros = 3'000'000;
    static constexpr int kFadeMs = 220;

    // The timers must outlive the state.
    explicit RoundVideoHudState(TimerSource& timers, QObject* parent = nullptr);

    [[nodiscard]] bool hudVisible() const { return m_visible; }
    Q_INVOKABLE void toggleHud();
    Q_INVOKABLE void armHide();
    Q_INVOKABLE void hideHud();
    Q_INVOKABLE void seekStarted();
    Q_INVOKABLE void seekEnded();
    [[nodiscard]] bool hideArmed() const { return m_hide.isPending(); }

Q_SIGNALS:
    void hudVisibleChanged();

private:
    TimerSource& m_timers;
    TimerHandle m_hide;
    bool m_visible = true;
};

} // namespace vesk
