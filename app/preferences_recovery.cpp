#include "app/preferences_recovery.h"

#include "app/app_log.h"
#include "core/json/json_writer.h"
#include "core/storage/json_file_preferences_store.h"
#include "core/storage/private_files.h"
#include "core/storage/storage_io_error.h"
#include "core/util/clock.h"

#include <QFile>
#include <QFileInfo>

namespace vesk {
namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

// True when the file holds exactly `length` bytes, all zero. Stops at the
// first other byte: the answer is false either way.
bool holdsOnlyZeros(const QString& filePath, qint64 length)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw StorageIoError(QStringLiteral("Cannot open the preferences file: ") + file.errorString(), filePath);
    }
    QByteArray chunk(kChunkBytes, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 read = file.read(chunk.data(), chunk.size());
        if (read < 0) {
            throw StorageIoError(QStringLiteral("Cannot read the preferences file: ") + file.errorString(), filePath);
        }
        if (read == 0) {
            return total == length;
        }
        for (qint64 i = 0; i < read; ++i) {
            if (chunk[i] != '\0') {
                return false;
            }
        }
        total += read;
        if (total > length) {
            return false;
        }
    }
}

QByteArray replacementContent()
{
    const QString pendingLogout = JsonFilePreferencesStore::kKeyPrefix + QStringLiteral("vesk_session_logout_pending_v1");
    return writeJson(JsonValue(JsonObject{{pendingLogout, JsonValue(true)}}));
}

void moveFile(const QString& from, const QString& to)
{
    QFile file(from);
    if (!file.rename(to)) {
        throw StorageIoError(QStringLiteral("Cannot rename the preferences file: ") + file.errorString(), from);
    }
}

void removeIfPresent(const QString& filePath)
{
    if (QFileInfo::exists(filePath) && !QFile::remove(filePath)) {
        qCWarning(lcApp).noquote() << "The preferences recovery file could not be deleted:" << filePath;
    }
}

} // namespace

bool recoverZeroFilledPreferencesNow(const QString& filePath, const Clock& clock, const PreferencesRecoveryHooks& hooks)
{
    const QFileInfo info(filePath);
    if (!info.exists() || !info.isFile()) {
        return false;
    }
    const qint64 length = info.size();
    if (length <= 0 || length > kMaxRecoverablePreferencesBytes || !holdsOnlyZeros(filePath, length)) {
        return false;
    }
    const QString stamp = QString::number(clock.now().micros());
    const QString damaged = filePath + JsonFilePreferencesStore::kCorruptSuffix + stamp;
    const QString recovery = filePath + QStringLiteral(".recovery-") + stamp;
    QString error;
    if (!writeFileDurably(recovery, replacementContent(), &error)) {
        throw StorageIoError(QStringLiteral("Cannot write the preferences recovery file: ") + error, recovery);
    }
    bool moved = false;
    bool replaced = false;
    try {
        if (hooks.beforeRecheck) {
            hooks.beforeRecheck();
        }
        // Given up when the file changed since the first look.
        if (holdsOnlyZeros(filePath, length)) {
            moveFile(filePath, damaged);
            moved = true;
            if (hooks.beforeSecondRename) {
                hooks.beforeSecondRename();
            }
            moveFile(recovery, filePath);
            replaced = true;
        }
    } catch (...) {
        if (moved && !QFileInfo::exists(filePath)) {
            (void)QFile::rename(damaged, filePath);
        }
        removeIfPresent(recovery);
        throw;
    }
    removeIfPresent(recovery);
    if (replaced) {
        if (!syncFolderOf(filePath, &error)) {
            qCWarning(lcApp).noquote() << "The repaired preferences folder was not synced:" << error;
        }
        qCWarning(lcApp).noquote() << "A zero-filled preferences file was replaced; the damaged copy is" << damaged;
    }
    return replaced;
}

QCoro::Task<bool> recoverZeroFilledPreferences(QString filePath)
{
    co_return recoverZeroFilledPreferencesNow(filePath, SystemClock::system());
}

QCoro::Task<bool> recoverWindowsPreferences(QString folder)
{
    const QString base = folder.isEmpty() ? JsonFilePreferencesStore::defaultFolder() : folder;
    co_return recoverZeroFilledPreferencesNow(JsonFilePreferencesStore::filePathIn(base), SystemClock::system());
}

} // namespace vesk
