#include "features/auth/email_resend_cooldown.h"

#include "features/auth/auth_input_rules.h"

#include <QPointer>

namespace vesk {

EmailResendCooldown::EmailResendCooldown(QObject* parent) : QObject(parent) {}

EmailResendCooldown::~EmailResendCooldown() = default;

void EmailResendCooldown::setTimerSource(TimerSource* timers)
{
    m_tick.cancel();
    m_timers = timers;
    if (m_timers && m_remaining > 0) {
        scheduleTick();
    }
}

int EmailResendCooldown::remainingFor(const QString& address) const
{
    return auth_rules::normalizedEmail(address) == m_email ? m_remaining : 0;
}

void EmailResendCooldown::start(const QString& address)
{
    m_tick.cancel();
    m_email = auth_rules::normalizedEmail(address);
    m_remaining = kSeconds;
    scheduleTick();
    Q_EMIT changed();
}

void EmailResendCooldown::dispose()
{
    m_tick.cancel();
    m_timers = nullptr;
}

void EmailResendCooldown::scheduleTick()
{
    if (!m_timers) {
        return;
    }
    QPointer<EmailResendCooldown> self(this);
    m_tick = m_timers->schedule(1'000'000, [self] {
        if (!self) {
            return;
        }
        self->m_remaining -= 1;
        if (self->m_remaining > 0) {
            self->scheduleTick();
        } else {
            self->m_remaining = 0;
        }
        Q_EMIT self->changed();
    });
}

} // namespace vesk
