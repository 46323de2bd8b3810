#include "shared/media/video_playback_surface_state.h"

#include "shared/navigation/ui_host.h"
#include "shared/services/ui_services.h"
#include "shared/snack/app_snack_bars.h"

#include "core/media/playback/video_controller.h"
#include "core/util/async/serial_chain.h"

#include <QAccessible>

#include <algorithm>
#include <cmath>

namespace vesk {

namespace {

constexpr qint64 kMicrosPerMs = 1000;

} // namespace

VideoPlaybackSurfaceState::VideoPlaybackSurfaceState(QObject* parent)
    : QObject(parent), m_chain(std::make_shared<SerialChain>())
{
}

VideoPlaybackSurfaceState::~VideoPlaybackSurfaceState()
{
    m_hideTimer.cancel();
    m_feedbackTimer.cancel();
}

QString VideoPlaybackSurfaceState::formatTime(qint64 milliseconds)
{
    const qint64 total = std::max<qint64>(0, milliseconds) / 1000;
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 seconds = total % 60;
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (hours > 0) {
        return QStringLiteral("%1:%2:%3").arg(hours).arg(two(minutes), two(seconds));
    }
    return QStringLiteral("%1:%2").arg(minutes).arg(two(seconds));
}

QString VideoPlaybackSurfaceState::failureText()
{
    return QStringLiteral("Не удалось выполнить действие с видео. Повторите.");
}

void VideoPlaybackSurfaceState::setController(VideoController* controller)
{
    if (m_controller == controller) {
        return;
    }
    if (m_controller) {
        disconnect(m_controller, nullptr, this, nullptr);
    }
    m_controller = controller;
    if (controller != nullptr) {
        connect(controller, &VideoController::valueChanged, this, &VideoPlaybackSurfaceState::onValueChanged);
    }
    m_lastPlaying = playing();
    // Work queued for the old controller finds another one and does nothing.
    m_chain = std::make_shared<SerialChain>();
    m_pendingSeek.reset();
    m_drag.reset();
    m_acknowledgedError.clear();
    ++m_seekGeneration;
    ++m_dragGeneration;
    Q_EMIT controllerChanged();
    Q_EMIT changed();
}

void VideoPlaybackSurfaceState::setNavigator(QObject* navigator)
{
    if (m_navigator.object() != navigator) {
        m_navigator.setObject(navigator);
        Q_EMIT navigatorChanged();
    }
}

void VideoPlaybackSurfaceState::setShowSoundButton(bool value)
{
    if (m_showSound != value) {
        m_showSound = value;
        Q_EMIT changed();
    }
}

void VideoPlaybackSurfaceState::setSoundAlwaysVisible(bool value)
{
    if (m_soundAlways != value) {
        m_soundAlways = value;
        Q_EMIT changed();
    }
}

void VideoPlaybackSurfaceState::setSurfaceHeight(double height)
{
    const double bounded = std::isfinite(height) ? std::max(0.0, height) : 0.0;
    if (m_height != bounded) {
        m_height = bounded;
        Q_EMIT changed();
    }
}

void VideoPlaybackSurfaceState::setBottomInset(double inset)
{
    const double bounded = std::isfinite(inset) ? std::max(0.0, inset) : 0.0;
    if (m_bottomInset != bounded) {
        m_bottomInset = bounded;
        Q_EMIT changed();
    }
}

bool VideoPlaybackSurfaceState::ready() const
{
    if (!m_controller || !m_controller->initialised()) {
        return false;
    }
    const QString& error = m_controller->errorDescription();
    return error.isEmpty() || (!m_acknowledgedError.isEmpty() && error == m_acknowledgedError);
}

bool VideoPlaybackSurfaceState::playing() const
{
    return m_controller && m_controller->playing();
}

qint64 VideoPlaybackSurfaceState::durationMs() const
{
    return m_controller ? std::max<qint64>(0, m_controller->durationMicros()) / kMicrosPerMs : 0;
}

qint64 VideoPlaybackSurfaceState::positionMs() const
{
    return m_controller ? m_controller->positionMicros() / kMicrosPerMs : 0;
}

bool VideoPlaybackSurfaceState::finished() const
{
    const qint64 duration = durationMs();
    return duration >= 1 && positionMs() >= duration;
}

double VideoPlaybackSurfaceState::sliderValue() const
{
    const double raw = m_drag ? *m_drag : static_cast<double>(positionMs());
    return std::clamp(raw, 0.0, static_cast<double>(durationMs()));
}

double VideoPlaybackSurfaceState::sliderMaximum() const
{
    const qint64 duration = durationMs();
    return duration < 1 ? 1.0 : static_cast<double>(duration);
}

QString VideoPlaybackSurfaceState::timeText() const
{
    return formatTime(std::llround(sliderValue())) + QStringLiteral(" / ") + formatTime(durationMs());
}

QString VideoPlaybackSurfaceState::positionAccessibleValue() const
{
    return formatTime(std::llround(sliderValue())) + QStringLiteral(" из ") + formatTime(durationMs());
}

QString VideoPlaybackSurfaceState::toggleLabel() const
{
    if (playing()) {
        return QStringLiteral("Пауза");
    }
    return finished() ? QStringLiteral("Смотреть снова") : QStringLiteral("Воспроизвести");
}

QString VideoPlaybackSurfaceState::toggleIcon() const
{
    return playing() ? QStringLiteral("pause_rounded") : QStringLiteral("play_arrow_rounded");
}

bool VideoPlaybackSurfaceState::muted() const
{
    return m_controller && m_controller->volume() == 0.0;
}

QString VideoPlaybackSurfaceState::soundLabel() const
{
    return muted() ? QStringLiteral("Включить звук") : QStringLiteral("Выключить звук");
}

QString VideoPlaybackSurfaceState::soundIcon() const
{
    return muted() ? QStringLiteral("volume_off_rounded") : QStringLiteral("volume_up_rounded");
}

double VideoPlaybackSurfaceState::panelMaxHeight() const
{
    return std::max(0.0, m_height - m_bottomInset);
}

QString VideoPlaybackSurfaceState::seekFeedbackText() const
{
    if (m_feedback < 0) {
        return QStringLiteral("\u221210 с");
    }
    return m_feedback > 0 ? QStringLiteral("+10 с") : QString();
}

TimerSource* VideoPlaybackSurfaceState::timers() const
{
    if (m_timers != nullptr) {
        return m_timers;
    }
    if (UiServices* services = UiServices::of(this)) {
        return &services->timers();
    }
    return nullptr;
}

bool VideoPlaybackSurfaceState::accessibleNavigation() const
{
    return m_accessibleNavigation ? m_accessibleNavigation() : QAccessible::isActive();
}

void VideoPlaybackSurfaceState::spawn(QCoro::Task<void> task)
{
    spawnScreenTask(this, m_runtime, std::move(task));
}

void VideoPlaybackSurfaceState::attached()
{
    TimerSource* source = timers();
    if (source == nullptr) {
        showControls();
        return;
    }
    QPointer<VideoPlaybackSurfaceState> self(this);
    // After the first frame, so the controls appear before they may hide.
    TimerHandle first = source->schedule(0, [self] {
        if (self) {
            self->showControls();
        }
    });
    first.detach();
}

void VideoPlaybackSurfaceState::showControls()
{
    m_controlsVisible = true;
    Q_EMIT controlsVisibilityReported(true);
    m_hideTimer.cancel();
    TimerSource* source = timers();
    if (!accessibleNavigation() && source != nullptr) {
        QPointer<VideoPlaybackSurfaceState> self(this);
        m_hideTimer = source->schedule(kHideMicros, [self] {
            if (self && self->playing() && !self->dragging()) {
                self->hideControls();
            }
        });
    }
    Q_EMIT changed();
}

void VideoPlaybackSurfaceState::hideControls()
{
    m_hideTimer.cancel();
    if (!m_controlsVisible) {
        return;
    }
    m_controlsVisible = false;
    Q_EMIT controlsVisibilityReported(false);
    Q_EMIT changed();
}

void VideoPlaybackSurfaceState::onValueChanged()
{
    const bool nowPlaying = playing();
    if (!m_controlsVisible && m_lastPlaying && !nowPlaying) {
        showControls();
    }
    m_lastPlaying = nowPlaying;
    Q_EMIT changed();
}

void VideoPlaybackSurfaceState::operationFailed()
{
    if (m_controller) {
        m_acknowledgedError = m_controller->errorDescription();
    }
    Q_EMIT changed();
    UiHost* host = m_navigator.hostFor(this);
    AppSnackBars* bars = host != nullptr ? host->snackBars() : nullptr;
    if (bars != nullptr) {
        // Shown as written: the error wording would make it generic.
        bars->showAppSnackBar({.kind = SnackBarKind::Information, .text = failureText()});
    }
}

QCoro::Task<void> VideoPlaybackSurfaceState::queue(Operation operation, bool revealControls)
{
    if (revealControls) {
        showControls();
    }
    QPointer<VideoPlaybackSurfaceState> self(this);
    QPointer<VideoController> remembered = m_controller;
    const std::shared_ptr<SerialChain> chain = m_chain;
    auto job = chain->run([self, remembered, operation = std::move(operation)]() -> QCoro::Task<void> {
        if (!self || !remembered || self->m_controller != remembered || !self->ready()) {
            co_return;
        }
        bool ok = false;
        try {
            auto running = operation(*remembered);
            ok = co_await std::move(running);
        } catch (...) {
            ok = false;
        }
        if (!ok && self && self->m_controller == remembered) {
            self->operationFailed();
        }
    });
    co_await std::move(job);
}

QCoro::Task<void> VideoPlaybackSurfaceState::seek(qint64 milliseconds)
{
    const qint64 duration = durationMs();
    if (!ready() || duration <= 0) {
        co_return;
    }
    const qint64 target = std::clamp<qint64>(milliseconds, 0, duration);
    const quint64 generation = ++m_seekGeneration;
    m_pendingSeek = target;
    QPointer<VideoPlaybackSurfaceState> self(this);
    auto seeking = queue([target](VideoController& controller) { return controller.seekTo(target * kMicrosPerMs); });
    co_await std::move(seeking);
    if (self && self->m_seekGeneration == generation) {
        self->m_pendingSeek.reset();
    }
}

QCoro::Task<void> VideoPlaybackSurfaceState::step(int seconds)
{
    m_feedbackTimer.cancel();
    if (TimerSource* source = timers()) {
        QPointer<VideoPlaybackSurfaceState> self(this);
        m_feedbackTimer = source->schedule(kFeedbackMicros, [self] {
            if (self) {
                self->m_feedback = 0;
                Q_EMIT self->changed();
            }
        });
    }
    m_feedback = seconds < 0 ? -kStepSeconds : kStepSeconds;
    Q_EMIT changed();
    const qint64 from = m_pendingSeek ? *m_pendingSeek : positionMs();
    auto seeking = seek(from + static_cast<qint64>(seconds) * 1000);
    co_await std::move(seeking);
}

QCoro::Task<void> VideoPlaybackSurfaceState::toggle()
{
    if (m_toggleAction) {
        auto action = m_toggleAction;
        auto toggling = queue([action](VideoController&) -> QCoro::Task<bool> {
            auto running = action();
            co_await std::move(running);
            co_return true;
        });
        co_await std::move(toggling);
        co_return;
    }
    auto toggling = queue([](VideoController& controller) -> QCoro::Task<bool> {
        if (controller.playing()) {
            auto pausing = controller.pause();
            co_return co_await std::move(pausing);
        }
        const qint64 duration = std::max<qint64>(0, controller.durationMicros()) / kMicrosPerMs;
        if (duration >= 1 && controller.positionMicros() / kMicrosPerMs >= duration) {
            auto rewinding = controller.seekTo(0);
            if (!co_await std::move(rewinding)) {
                co_return false;
            }
        }
        auto playing = controller.play();
        co_return co_await std::move(playing);
    });
    co_await std::move(toggling);
}

QCoro::Task<void> VideoPlaybackSurfaceState::toggleSound()
{
    const double volume = muted() ? 1.0 : 0.0;
    const bool always = m_soundAlways;
    auto setting = queue([volume](VideoController& controller) { return controller.setVolume(volume); }, !always);
    if (always) {
        hideControls();
    }
    co_await std::move(setting);
}

void VideoPlaybackSurfaceState::tap()
{
    if (!ready()) {
        return;
    }
    if (m_controlsVisible) {
        hideControls();
    } else {
        showControls();
    }
}

void VideoPlaybackSurfaceState::doubleTap(double x, double width)
{
    if (!ready()) {
        return;
    }
    const double fraction = width > 0 && std::isfinite(x) ? x / width : 0.5;
    if (fraction < 0.3) {
        stepBy(-kStepSeconds);
    } else if (fraction > 0.7) {
        stepBy(kStepSeconds);
    } else {
        showControls();
    }
}

void VideoPlaybackSurfaceState::stepBy(int seconds)
{
    spawn(step(seconds));
}

void VideoPlaybackSurfaceState::seekToMs(double milliseconds)
{
    if (std::isfinite(milliseconds)) {
        spawn(seek(std::llround(milliseconds)));
    }
}

void VideoPlaybackSurfaceState::togglePlayback()
{
    spawn(toggle());
}

void VideoPlaybackSurfaceState::toggleMute()
{
    spawn(toggleSound());
}

void VideoPlaybackSurfaceState::dragStarted(double value)
{
    ++m_dragGeneration;
    m_drag = std::isfinite(value) ? value : 0.0;
    Q_EMIT changed();
}

void VideoPlaybackSurfaceState::dragMoved(double value)
{
    if (std::isfinite(value)) {
        m_drag = value;
        Q_EMIT changed();
    }
}

void VideoPlaybackSurfaceState::dragEnded(double value)
{
    const quint64 generation = m_dragGeneration;
    const qint64 target = std::isfinite(value) ? std::llround(value) : positionMs();
    QPointer<VideoPlaybackSurfaceState> self(this);
    auto seeking = seek(target);
    spawn([](QPointer<VideoPlaybackSurfaceState> self, quint64 generation, QCoro::Task<void> seeking) -> QCoro::Task<void> {
        co_await std::move(seeking);
        if (self && self->m_dragGeneration == generation) {
            self->m_drag.reset();
            Q_EMIT self->changed();
        }
    }(self, generation, std::move(seeking)));
}

bool VideoPlaybackSurfaceState::key(int key, int modifiers, bool autoRepeat)
{
    if ((modifiers & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) != 0) {
        return false;
    }
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!autoRepeat) {
            togglePlayback();
        }
        return true;
    case Qt::Key_Left:
        stepBy(-kStepSeconds);
        return true;
    case Qt::Key_Right:
        stepBy(kStepSeconds);
        return true;
    case Qt::Key_Home:
        seekToMs(0);
        return true;
    case Qt::Key_End:
        seekToMs(static_cast<double>(durationMs()));
        return true;
    default:
        return false;
    }
}

} // namespace vesk
