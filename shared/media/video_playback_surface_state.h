#pragma once

#include "shared/navigation/screen_navigator.h"

#include "core/media/playback/video_controller.h"
#include "core/util/async/timer_source.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class AsyncRuntime;
class SerialChain;

// The full-screen viewers' one interactive video surface: auto-hiding
// controls (3 s while playing), ±10 s steps that add up from the last
// requested target, keys, a slider, an optional sound button. Every player
// operation runs through one queue, so none overlap; generations make the
// late results of a replaced controller or an older drag change nothing.
class VideoPlaybackSurfaceState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vesk::VideoController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(bool showSoundButton READ showSoundButton WRITE setShowSoundButton NOTIFY changed)
    Q_PROPERTY(bool soundAlwaysVisible READ soundAlwaysVisible WRITE setSoundAlwaysVisible NOTIFY changed)
    Q_PROPERTY(double surfaceHeight READ surfaceHeight WRITE setSurfaceHeight NOTIFY changed)
    Q_PROPERTY(double bottomInset READ bottomInset WRITE setBottomInset NOTIFY changed)
    Q_PROPERTY(bool controlsVisible READ controlsVisible NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)
    Q_PROPERTY(bool dragging READ dragging NOTIFY changed)
    Q_PROPERTY(bool stepEnabled READ stepEnabled NOTIFY changed)
    Q_PROPERTY(bool sliderEnabled READ sliderEnabled NOTIFY changed)
    Q_PROPERTY(double sliderValue READ sliderValue NOTIFY changed)
    Q_PROPERTY(double sliderMaximum READ sliderMaximum NOTIFY changed)
    Q_PROPERTY(QString timeText READ timeText NOTIFY changed)
    Q_PROPERTY(QString positionAccessibleValue READ positionAccessibleValue NOTIFY changed)
    Q_PROPERTY(QString toggleLabel READ toggleLabel NOTIFY changed)
    Q_PROPERTY(QString toggleIcon READ toggleIcon NOTIFY changed)
    Q_PROPERTY(bool soundShown READ soundShown NOTIFY changed)
    Q_PROPERTY(bool muted READ muted NOTIFY changed)
    Q_PROPERTY(QString soundLabel READ soundLabel NOTIFY changed)
    Q_PROPERTY(QString soundIcon READ soundIcon NOTIFY changed)
    Q_PROPERTY(bool transportCentred READ transportCentred NOTIFY changed)
    Q_PROPERTY(bool transportInPanel READ transportInPanel NOTIFY changed)
    Q_PROPERTY(bool panelShown READ panelShown NOTIFY changed)
    Q_PROPERTY(double panelMaxHeight READ panelMaxHeight NOTIFY changed)
    Q_PROPERTY(int seekFeedback READ seekFeedback NOTIFY changed)
    Q_PROPERTY(QString seekFeedbackText READ seekFeedbackText NOTIFY changed)

public:
    static constexpr qint64 kHideMicros = 3'000'000;
    static constexpr qint64 kFeedbackMicros = 700'000;
    static constexpr int kStepSeconds = 10;
    static constexpr double kLowSurface = 360;

    // A player operation; false when it failed.
    using Operation = std::function<QCoro::Task<bool>(VideoController& controller)>;

    explicit VideoPlaybackSurfaceState(QObject* parent = nullptr);
    ~VideoPlaybackSurfaceState() override;

    // "0:05", "59:59", "1:00:00"; negative counts as 0.
    [[nodiscard]] static QString formatTime(qint64 milliseconds);
    [[nodiscard]] static QString failureText();

    // Services made in C++ (tests); QML-made states take their engine's.
    void setTimerSource(TimerSource* timers) { m_timers = timers; }
    void setAsyncRuntime(const AsyncRuntime* runtime) { m_runtime = runtime; }
    void setUiHost(UiHost* host) { m_navigator.setHost(host); }
    // Whether assistive navigation is on; QAccessible::isActive by default.
    void setAccessibleNavigation(std::function<bool()> active) { m_accessibleNavigation = std::move(active); }
    // The caller's own play/pause (the chat gallery's); none: pause or play.
    void setToggleAction(std::function<QCoro::Task<void>()> action) { m_toggleAction = std::move(action); }

    [[nodiscard]] VideoController* controller() const { return m_controller; }
    void setController(VideoController* controller);
    [[nodiscard]] QObject* navigator() const { return m_navigator.object(); }
    void setNavigator(QObject* navigator);
    [[nodiscard]] bool showSoundButton() const { return m_showSound; }
    void setShowSoundButton(bool value);
    [[nodiscard]] bool soundAlwaysVisible() const { return m_soundAlways; }
    void setSoundAlwaysVisible(bool value);
    [[nodiscard]] double surfaceHeight() const { return m_height; }
    void setSurfaceHeight(double height);
    [[nodiscard]] double bottomInset() const { return m_bottomInset; }
    void setBottomInset(double inset);

    [[nodiscard]] bool controlsVisible() const { return m_controlsVisible; }
    [[nodiscard]] bool ready() const;
    [[nodiscard]] bool playing() const;
    [[nodiscard]] bool finished() const;
    [[nodiscard]] bool dragging() const { return m_drag.has_value(); }
    [[nodiscard]] qint64 durationMs() const;
    [[nodiscard]] qint64 positionMs() const;
    [[nodiscard]] bool stepEnabled() const { return ready() && durationMs() > 0; }
    [[nodiscard]] bool sliderEnabled() const { return ready() && durationMs() >= 1; }
    [[nodiscard]] double sliderValue() const;
    [[nodiscard]] double sliderMaximum() const;
    [[nodiscard]] QString timeText() const;
    [[nodiscard]] QString positionAccessibleValue() const;
    [[nodiscard]] QString toggleLabel() const;
    [[nodiscard]] QString toggleIcon() const;
    [[nodiscard]] bool soundShown() const { return m_showSound && (m_controlsVisible || m_soundAlways); }
    [[nodiscard]] bool muted() const;
    [[nodiscard]] QString soundLabel() const;
    [[nodiscard]] QString soundIcon() const;
    [[nodiscard]] bool transportInPanel() const { return m_height < kLowSurface; }
    [[nodiscard]] bool transportCentred() const { return !transportInPanel() && panelShown(); }
    [[nodiscard]] bool panelShown() const { return m_controlsVisible || dragging(); }
    [[nodiscard]] double panelMaxHeight() const;
    [[nodiscard]] int seekFeedback() const { return m_feedback; }
    [[nodiscard]] QString seekFeedbackText() const;
    [[nodiscard]] std::optional<qint64> pendingSeekTarget() const { return m_pendingSeek; }
    [[nodiscard]] bool hideArmed() const { return m_hideTimer.isPending(); }

    // The first frame is up: show the controls (and arm their hiding).
    Q_INVOKABLE void attached();
    Q_INVOKABLE void showControls();
    Q_INVOKABLE void hideControls();
    Q_INVOKABLE void tap();
    // x within a surface `width` wide.
    Q_INVOKABLE void doubleTap(double x, double width);
    Q_INVOKABLE void stepBy(int seconds);
    Q_INVOKABLE void seekToMs(double milliseconds);
    Q_INVOKABLE void togglePlayback();
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void dragStarted(double value);
    Q_INVOKABLE void dragMoved(double value);
    Q_INVOKABLE void dragEnded(double value);
    // A key-down (or repeat) while the surface holds the focus; true when
    // it was handled and must not travel on.
    Q_INVOKABLE bool key(int key, int modifiers, bool autoRepeat);

    // The awaitable forms, for callers that chain on them.
    [[nodiscard]] QCoro::Task<void> queue(Operation operation, bool revealControls = true);
    [[nodiscard]] QCoro::Task<void> seek(qint64 milliseconds);
    [[nodiscard]] QCoro::Task<void> step(int seconds);
    [[nodiscard]] QCoro::Task<void> toggle();
    [[nodiscard]] QCoro::Task<void> toggleSound();

Q_SIGNALS:
    void changed();
    void controllerChanged();
    void navigatorChanged();
    // Told true whenever the controls are shown and false when hidden.
    void controlsVisibilityReported(bool visible);

private:
    void onValueChanged();
    void operationFailed();
    void spawn(QCoro::Task<void> task);
    [[nodiscard]] TimerSource* timers() const;
    [[nodiscard]] bool accessibleNavigation() const;

    QPointer<VideoController> m_controller;
    ScreenNavigator m_navigator;
    TimerSource* m_timers = nullptr;
    const AsyncRuntime* m_runtime = nullptr;
    std::function<bool()> m_accessibleNavigation;
    std::function<QCoro::Task<void>()> m_toggleAction;
    std::shared_ptr<SerialChain> m_chain;
    TimerHandle m_hideTimer;
    TimerHandle m_feedbackTimer;
    std::optional<qint64> m_pendingSeek;
    std::optional<double> m_drag;
    // An error the surface's own failed operation left on the controller:
    // already told to the user, it does not stop later operations.
    QString m_acknowledgedError;
    quint64 m_seekGeneration = 0;
    quint64 m_dragGeneration = 0;
    double m_height = 0;
    double m_bottomInset = 8;
    int m_feedback = 0;
    bool m_controlsVisible = true;
    bool m_lastPlaying = false;
    bool m_showSound = false;
    bool m_soundAlways = false;
};

} // namespace vesk
