#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>

namespace vesk {

class Clock;

// The largest zero-filled preferences file that is repaired (16 MiB).
inline constexpr qint64 kMaxRecoverablePreferencesBytes = 16 * 1024 * 1024;

// For tests: called between the steps, to change the files meanwhile.
struct PreferencesRecoveryHooks {
    std::function<void()> beforeRecheck;
    std::function<void()> beforeSecondRename;
};

// Replaces a preferences file made only of zero bytes (1 byte to 16 MiB) by
// one that holds only the pending-logout flag (so the next load starts
// signed out) and keeps the damaged file beside it as path + ".corrupt-" +
// the UTC time in microseconds. True when it replaced the file; false when
// it left it alone (missing, empty, too long, not all zeros, or changed
// while being repaired). Throws StorageIoError when a file operation fails,
// after moving the damaged file back when its name is free again.
[[nodiscard]] bool recoverZeroFilledPreferencesNow(const QString& filePath, const Clock& clock,
                                                   const PreferencesRecoveryHooks& hooks = {});

// The same on the system clock, as the start-up sequence awaits it.
[[nodiscard]] QCoro::Task<bool> recoverZeroFilledPreferences(QString filePath);

// Runs the repair on the preferences store's own file in `folder` (the
// application data folder when empty), before that store is first opened.
[[nodiscard]] QCoro::Task<bool> recoverWindowsPreferences(QString folder = {});

} // namespace vesk
