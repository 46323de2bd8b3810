#include "core/state/security/moderation_rights.h"

#include "core/util/clock.h"

namespace vesk {

void ModerationRights::setPlatformModeration(const QStringList& actions, std::optional<Instant> expiresAt)
{
    m_actions.clear();
    for (const QString& action : actions) {
        const QString name = action.trimmed().toLower();
        if (!name.isEmpty()) {
            m_actions.insert(name);
        }
    }
    m_expiresAt = expiresAt;
}

void ModerationRights::setCommentRestriction(std::optional<Instant> until, qint64 serverClockOffsetMicros)
{
    m_restrictionUntil = until;
    m_serverClockOffsetMicros = serverClockOffsetMicros;
}

void ModerationRights::reset()
{
    m_actions.clear();
    m_expiresAt.reset();
    m_restrictionUntil.reset();
    m_serverClockOffsetMicros = 0;
}

bool ModerationRights::isPlatformModerator() const
{
    return !m_actions.isEmpty() && (!m_expiresAt || *m_expiresAt > m_clock.now());
}

bool ModerationRights::canPlatformModerate(QStringView action) const
{
    return isPlatformModerator() && m_actions.contains(action.trimmed().toString().toLower());
}

bool ModerationRights::commentsRestricted() const
{
    return m_restrictionUntil && *m_restrictionUntil > m_clock.now().plusMicros(m_serverClockOffsetMicros);
}

} // namespace vesk
