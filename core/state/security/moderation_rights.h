#pragma once

#include "core/util/instant.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace vesk {

class Clock;

// What the viewer may do as a platform moderator and whether commenting is
// barred right now. The content part fills the fields from the moderator
// status and the sync pulse; the questions read the clock on every call,
// so an expiry takes effect without a refresh.
class ModerationRights {
public:
    explicit ModerationRights(const Clock& clock) : m_clock(clock) {}

    [[nodiscard]] const QSet<QString>& platformModerationActions() const noexcept { return m_actions; }
    [[nodiscard]] const std::optional<Instant>& platformModerationExpiresAt() const noexcept { return m_expiresAt; }
    [[nodiscard]] const std::optional<Instant>& commentRestrictionUntil() const noexcept { return m_restrictionUntil; }
    // Service time minus device time at the last restriction check.
    [[nodiscard]] qint64 serverClockOffsetMicros() const noexcept { return m_serverClockOffsetMicros; }

    // Action names are kept trimmed and lower-cased; none = no end.
    void setPlatformModeration(const QStringList& actions, std::optional<Instant> expiresAt);
    void setCommentRestriction(std::optional<Instant> until, qint64 serverClockOffsetMicros);
    // The account reset: no actions, no ends, no offset.
    void reset();

    // Actions held, and the access without an end or ending after the
    // device's time.
    [[nodiscard]] bool isPlatformModerator() const;
    [[nodiscard]] bool canPlatformModerate(QStringView action) const;
    // A restriction end after the service's estimated time (device time
    // plus the offset), so a device clock that runs ahead or behind neither
    // lifts nor prolongs it.
    [[nodiscard]] bool commentsRestricted() const;

private:
    const Clock& m_clock;
    QSet<QString> m_actions;
    std::optional<Instant> m_expiresAt;
    std::optional<Instant> m_restrictionUntil;
    qint64 m_serverClockOffsetMicros = 0;
};

} // namespace vesk
