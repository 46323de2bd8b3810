#pragma once

#include "core/util/async/timer_source.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace vesk {

// The round video player's auto-hiding HUD: visible at creation and hidden
// 3 s later (also while paused); a tap toggles it; a scrub holds it open.
// Made by QML, it runs on its engine's timers from the end of its creation.
class RoundVideoHudState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool hudVisible READ hudVisible NOTIFY hudVisibleChanged)
    Q_PROPERTY(int fadeMs READ fadeMs CONSTANT)

public:
    static constexpr qint64 kHideMicros = 3'000'000;
    static constexpr int kFadeMs = 220;

    explicit RoundVideoHudState(QObject* parent = nullptr);
    // The timers must outlive the state.
    explicit RoundVideoHudState(TimerSource& timers, QObject* parent = nullptr);

    void classBegin() override {}
    void componentComplete() override;

    [[nodiscard]] bool hudVisible() const { return m_visible; }
    [[nodiscard]] static int fadeMs() { return kFadeMs; }
    Q_INVOKABLE void toggleHud();
    Q_INVOKABLE void armHide();
    Q_INVOKABLE void hideHud();
    Q_INVOKABLE void seekStarted();
    Q_INVOKABLE void seekEnded();
    [[nodiscard]] bool hideArmed() const { return m_hide.isPending(); }

Q_SIGNALS:
    void hudVisibleChanged();

private:
    TimerSource* m_timers = nullptr;
    TimerHandle m_hide;
    bool m_visible = true;
};

} // namespace vesk
