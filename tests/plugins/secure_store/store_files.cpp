#include "tests/plugins/secure_store/store_files.h"

#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>

namespace vesk::secure_store::test {

QByteArray storeFileBytes(const QString& path)
{
    QByteArray all;
    for (const QString& name : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        QFile file(name);
        if (file.open(QIODevice::ReadOnly)) {
            all += file.readAll();
        }
    }
    return all;
}

unsigned modeOf(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0xFFFF;
    }
    return unsigned(info.st_mode & 07777);
}

bool runSql(const QString& path, const QString& sql)
{
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    const bool ran = opened && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ran;
}

QByteArray storeRows(const QString& path)
{
    sqlite3* db = nullptr;
    QByteArray rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT quote(name) || quote(value) FROM meta UNION ALL "
                               "SELECT quote(key) || quote(nonce) || quote(sealed) FROM entries",
                               -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                rows += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                rows += '\n';
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return rows;
}

std::optional<QByteArray> storeMeta(const QString& path, const char* name)
{
    sqlite3* db = nullptr;
    std::optional<QByteArray> value;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM meta WHERE name = ?1", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW) {
            value = QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                               sqlite3_column_bytes(statement, 0));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

} // namespace vesk::secure_store::test
