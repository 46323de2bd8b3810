#pragma once

#include "shared/snack/error_wording.h"
#include "shared/snack/snack_bar_request.h"

#include "core/util/async/timer_source.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace vesk {

class AppSnackBars;

// The snack bar one showAppSnackBar call put up.
class SnackBarController {
public:
    SnackBarController() = default;
    SnackBarController(AppSnackBars* host, quint64 token);

    // Removes the bar if it is still the one shown; otherwise nothing.
    void close() const;
    [[nodiscard]] bool isShowing() const;
    [[nodiscard]] quint64 token() const { return m_token; }

private:
    QPointer<AppSnackBars> m_host;
    quint64 m_token = 0;
};

// One navigator's snack-bar host. Bars are exclusive and short: a new one
// replaces the shown one at once (no queue, no animation), and a bar goes
// after one second, at a click or wheel movement over it, or when its
// action is pressed. A close that comes after a newer bar was shown finds
// another token and leaves the newer bar alone.
class AppSnackBars : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Each navigator owns its snack bars")
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    Q_PROPERTY(vesk::snack_bar_kind::SnackBarKind kind READ kind NOTIFY changed)
    Q_PROPERTY(QString key READ key NOTIFY changed)
    Q_PROPERTY(qlonglong token READ tokenForQml NOTIFY changed)

public:
    static constexpr qint64 kDurationMicros = 1'000'000;

    explicit AppSnackBars(QObject* parent = nullptr);
    ~AppSnackBars() override;

    // Null: the event loop's own timers.
    void setTimerSource(TimerSource* timers) { m_timers = timers; }
    // How error texts are worded; empty: fallbackErrorWording.
    void setErrorWording(ErrorWording wording) { m_wording = std::move(wording); }

    SnackBarController showAppSnackBar(SnackBarRequest request);
    // For QML: kind is a SnackBarKind, always given.
    Q_INVOKABLE void show(const QString& text, int kind);

    // A click or a wheel movement over the bar, outside its action.
    Q_INVOKABLE void pointerDismiss();
    // Runs the action's handler, then closes; it closes also when the
    // handler throws, and the error goes on to the caller.
    void pressAction();
    // The same for QML, which cannot take the error: it is logged.
    Q_INVOKABLE void actionPressed();

    void close(quint64 token);

    [[nodiscard]] bool showing() const { return m_token != 0; }
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QString actionLabel() const { return m_request.actionLabel; }
    [[nodiscard]] SnackBarKind kind() const { return m_request.kind.value; }
    [[nodiscard]] QString key() const { return m_request.key; }
    [[nodiscard]] quint64 token() const { return m_token; }

    // What a bar of this kind shows for text: errors worded, information
    // as written (trimmed).
    [[nodiscard]] QString displayText(SnackBarKind kind, const QString& text) const;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] qlonglong tokenForQml() const { return static_cast<qlonglong>(m_token); }
    [[nodiscard]] TimerSource& timers();

    TimerSource* m_timers = nullptr;
    ErrorWording m_wording;
    std::unique_ptr<TimerSource> m_ownTimers;
    SnackBarRequest m_request{.kind = SnackBarKind::Information};
    QString m_text;
    quint64 m_token = 0;
    quint64 m_lastToken = 0;
    TimerHandle m_timer;
};

} // namespace vesk
