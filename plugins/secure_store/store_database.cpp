#include "plugins/secure_store/store_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vesk::secure_store {
namespace {

QString osError(const char* what)
{
    return QStringLiteral("%1: %2").arg(QLatin1StringView(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// The folder owner-only, the file created owner-only and never through a
// symbolic link, before SQLite opens it (SQLite would create it 0644).
bool preparePrivateFile(const QString& path, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("cannot create the folder of the secure store");
        return false;
    }
    if (::chmod(QFile::encodeName(folder).constData(), S_IRWXU) != 0) {
        *error = osError("cannot make the secure store's folder private");
        return false;
    }
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = osError("cannot open the secure store's file");
        return false;
    }
    const bool private_ = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    if (!private_) {
        *error = osError("cannot make the secure store's file private");
    }
    ::close(fd);
    return private_;
}

SealedRow sealedRowFrom(sqlite3_stmt* statement, int nonceColumn)
{
    SealedRow row;
    row.nonce = QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, nonceColumn)),
                           sqlite3_column_bytes(statement, nonceColumn));
    row.sealed = QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, nonceColumn + 1)),
                            sqlite3_column_bytes(statement, nonceColumn + 1));
    return row;
}

bool bindBlob(sqlite3_stmt* statement, int index, QByteArrayView bytes)
{
    // SQLite keeps the pointer until the step: every caller's bytes outlive it.
    static const char kEmpty = 0;
    const char* data = bytes.isEmpty() ? &kEmpty : bytes.data();
    return sqlite3_bind_blob64(statement, index, data, sqlite3_uint64(bytes.size()), SQLITE_STATIC) == SQLITE_OK;
}

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS meta (name TEXT PRIMARY KEY NOT NULL, value BLOB NOT NULL);"
    "CREATE TABLE IF NOT EXISTS entries (key BLOB PRIMARY KEY NOT NULL, nonce BLOB NOT NULL, sealed BLOB NOT NULL);";

} // namespace

void StoreDatabase::StatementFinalize::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

std::unique_ptr<StoreDatabase> StoreDatabase::open(const QString& path, QString* error)
{
    if (!preparePrivateFile(path, error)) {
        return nullptr;
    }
    sqlite3* connection = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const int opened = sqlite3_open_v2(name.constData(), &connection,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<StoreDatabase> database(connection ? new StoreDatabase(connection) : nullptr);
    if (opened != SQLITE_OK || !database) {
        *error = database ? database->lastError() : QStringLiteral("cannot open the secure store's database");
        return nullptr;
    }
    sqlite3_extended_result_codes(connection, 1);
    sqlite3_busy_timeout(connection, 5000);
    // WAL with FULL: each commit is on disk before it is answered.
    if (!database->execute("PRAGMA journal_mode=WAL") || !database->execute("PRAGMA synchronous=FULL")
        || !database->execute("PRAGMA journal_size_limit=8388608") || !database->execute(kSchema)) {
        *error = database->lastError();
        return nullptr;
    }
    return database;
}

StoreDatabase::StoreDatabase(sqlite3* connection) : m_connection(connection) {}

StoreDatabase::~StoreDatabase()
{
    m_metaGet.reset();
    m_metaPut.reset();
    m_rowGet.reset();
    m_rowPut.reset();
    m_rowRemove.reset();
    m_rowAll.reset();
    m_rowRange.reset();
    m_rowFrom.reset();
    m_rowCount.reset();
    sqlite3_close_v2(m_connection);
}

QString StoreDatabase::lastError() const
{
    return QString::fromUtf8(sqlite3_errmsg(m_connection));
}

bool StoreDatabase::execute(const char* sql)
{
    return sqlite3_exec(m_connection, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

sqlite3_stmt* StoreDatabase::prepared(Statement& slot, const char* sql)
{
    if (!slot) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(m_connection, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
            return nullptr;
        }
        slot.reset(statement);
    }
    sqlite3_reset(slot.get());
    sqlite3_clear_bindings(slot.get());
    return slot.get();
}

StoreDatabase::Lookup StoreDatabase::meta(const char* name, QByteArray* value)
{
    sqlite3_stmt* statement = prepared(m_metaGet, "SELECT value FROM meta WHERE name = ?1");
    if (!statement || sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC) != SQLITE_OK) {
        return Lookup::Failed;
    }
    const int step = sqlite3_step(statement);
    if (step == SQLITE_DONE) {
        return Lookup::Missing;
    }
    if (step != SQLITE_ROW) {
        return Lookup::Failed;
    }
    *value = QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, 0)), sqlite3_column_bytes(statement, 0));
    sqlite3_reset(statement);
    return Lookup::Found;
}

bool StoreDatabase::setMeta(const char* name, QByteArrayView value)
{
    sqlite3_stmt* statement = prepared(
        m_metaPut, "INSERT INTO meta (name, value) VALUES (?1, ?2) ON CONFLICT (name) DO UPDATE SET value = excluded.value");
    const bool done = statement && sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC) == SQLITE_OK
        && bindBlob(statement, 2, value) && sqlite3_step(statement) == SQLITE_DONE;
    if (statement) {
        sqlite3_reset(statement);
    }
    return done;
}

StoreDatabase::Lookup StoreDatabase::row(QByteArrayView key, SealedRow* row)
{
    sqlite3_stmt* statement = prepared(m_rowGet, "SELECT nonce, sealed FROM entries WHERE key = ?1");
    if (!statement || !bindBlob(statement, 1, key)) {
        return Lookup::Failed;
    }
    const int step = sqlite3_step(statement);
    if (step == SQLITE_DONE) {
        return Lookup::Missing;
    }
    if (step != SQLITE_ROW) {
        return Lookup::Failed;
    }
    *row = sealedRowFrom(statement, 0);
    sqlite3_reset(statement);
    return Lookup::Found;
}

bool StoreDatabase::putRow(QByteArrayView key, const SealedRow& row)
{
    sqlite3_stmt* statement = prepared(m_rowPut,
                                       "INSERT INTO entries (key, nonce, sealed) VALUES (?1, ?2, ?3) ON CONFLICT (key) "
                                       "DO UPDATE SET nonce = excluded.nonce, sealed = excluded.sealed");
    const bool done = statement && bindBlob(statement, 1, key) && bindBlob(statement, 2, row.nonce)
        && bindBlob(statement, 3, row.sealed) && sqlite3_step(statement) == SQLITE_DONE;
    if (statement) {
        sqlite3_reset(statement);
    }
    return done;
}

bool StoreDatabase::removeRow(QByteArrayView key)
{
    sqlite3_stmt* statement = prepared(m_rowRemove, "DELETE FROM entries WHERE key = ?1");
    const bool done = statement && bindBlob(statement, 1, key) && sqlite3_step(statement) == SQLITE_DONE;
    if (statement) {
        sqlite3_reset(statement);
    }
    return done;
}

bool StoreDatabase::forEachRow(const std::function<bool(QByteArrayView key, const SealedRow& row)>& visit)
{
    return visitRows(prepared(m_rowAll, "SELECT key, nonce, sealed FROM entries"), visit);
}

bool StoreDatabase::forEachRowWithPrefix(QByteArrayView keyPrefix,
                                         const std::function<bool(QByteArrayView key, const SealedRow& row)>& visit)
{
    // Blobs compare byte by byte: the keys with the prefix are those from the
    // prefix up to (not including) the prefix with its last byte below 0xff
    // raised by one. A prefix of 0xff bytes only has no such bound.
    QByteArray upper = keyPrefix.toByteArray();
    while (!upper.isEmpty() && static_cast<unsigned char>(upper.back()) == 0xff) {
        upper.chop(1);
    }
    if (!upper.isEmpty()) {
        upper.back() = char(static_cast<unsigned char>(upper.back()) + 1);
    }
    sqlite3_stmt* statement =
        upper.isEmpty() ? prepared(m_rowFrom, "SELECT key, nonce, sealed FROM entries WHERE key >= ?1")
                        : prepared(m_rowRange, "SELECT key, nonce, sealed FROM entries WHERE key >= ?1 AND key < ?2");
    if (!statement || !bindBlob(statement, 1, keyPrefix) || (!upper.isEmpty() && !bindBlob(statement, 2, upper))) {
        if (statement) {
            sqlite3_reset(statement);
        }
        return false;
    }
    return visitRows(statement, visit);
}

bool StoreDatabase::visitRows(sqlite3_stmt* statement,
                              const std::function<bool(QByteArrayView key, const SealedRow& row)>& visit)
{
    if (!statement) {
        return false;
    }
    int step = SQLITE_ROW;
    bool visiting = true;
    while (visiting && (step = sqlite3_step(statement)) == SQLITE_ROW) {
        const QByteArrayView key(static_cast<const char*>(sqlite3_column_blob(statement, 0)),
                                 sqlite3_column_bytes(statement, 0));
        visiting = visit(key, sealedRowFrom(statement, 1));
    }
    sqlite3_reset(statement);
    return visiting && step == SQLITE_DONE;
}

std::optional<qint64> StoreDatabase::rowCount()
{
    sqlite3_stmt* statement = prepared(m_rowCount, "SELECT count(*) FROM entries");
    if (!statement || sqlite3_step(statement) != SQLITE_ROW) {
        return std::nullopt;
    }
    const qint64 count = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    return count;
}

bool StoreDatabase::begin()
{
    return execute("BEGIN IMMEDIATE");
}

bool StoreDatabase::commit()
{
    return execute("COMMIT");
}

void StoreDatabase::rollback()
{
    (void)execute("ROLLBACK");
}

} // namespace vesk::secure_store
