#pragma once

#include "core/util/async/timer_source.h"
#include "core/util/instant.h"

#include <QHash>
#include <QString>

namespace vesk {

// The pulse fields of the chat state that the notification part switches on
// and off, with the revisions that keep a page load from undoing read marks
// and settings changes made while it ran.
struct NotificationPulseState {
    bool active = false;
    TimerHandle timer;
    bool cycleRunning = false;
    int failureStreak = 0;
    QString openThreadId;
    QString chatPulseCursor;
    QString chatPulseVersion;
    QHash<QString, Instant> typingSignalTimes;
    qint64 readMarkRevision = 0;
    int readMarksInFlight = 0;
    qint64 settingsRevision = 0;
    int settingsSavesInFlight = 0;
};

} // namespace vesk
