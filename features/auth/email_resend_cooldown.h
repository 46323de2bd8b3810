#pragma once

#include "core/util/async/timer_source.h"

#include <QObject>
#include <QString>

namespace vesk {

// The 60-second wait before another code may be sent to one address. It
// follows one address at a time (starting it for another replaces the
// first) and ticks once a second on the injected timers, announcing each
// tick through changed().
class EmailResendCooldown : public QObject {
    Q_OBJECT

public:
    static constexpr int kSeconds = 60;

    explicit EmailResendCooldown(QObject* parent = nullptr);
    ~EmailResendCooldown() override;

    // Null stops the ticking (as dispose does).
    void setTimerSource(TimerSource* timers);

    [[nodiscard]] int remaining() const { return m_remaining; }
    [[nodiscard]] const QString& email() const { return m_email; }
    // The seconds left for this address; 0 for any other.
    [[nodiscard]] int remainingFor(const QString& address) const;
    void start(const QString& address);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    void scheduleTick();

    TimerSource* m_timers = nullptr;
    TimerHandle m_tick;
    int m_remaining = 0;
    QString m_email;
};

} // namespace vesk
