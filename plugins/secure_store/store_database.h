#pragma once

#include "plugins/secure_store/row_cipher.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

typedef struct sqlite3 sqlite3;
typedef struct sqlite3_stmt sqlite3_stmt;

namespace vesk::secure_store {

// The store's SQLite file: sealed rows by stored key, and a few named
// metadata values. Write-ahead log with a full sync on every commit, so an
// answered write survives a crash. One thread at a time.
class StoreDatabase {
public:
    // Opens the file, creating it (0600, in a 0700 folder) when missing.
    // Null with `error` set when it cannot.
    [[nodiscard]] static std::unique_ptr<StoreDatabase> open(const QString& path, QString* error);
    ~StoreDatabase();
    StoreDatabase(const StoreDatabase&) = delete;
    StoreDatabase& operator=(const StoreDatabase&) = delete;

    enum class Lookup : std::uint8_t { Found, Missing, Failed };

    [[nodiscard]] Lookup meta(const char* name, QByteArray* value);
    [[nodiscard]] bool setMeta(const char* name, QByteArrayView value);

    [[nodiscard]] Lookup row(QByteArrayView key, SealedRow* row);
    [[nodiscard]] bool putRow(QByteArrayView key, const SealedRow& row);
    [[nodiscard]] bool removeRow(QByteArrayView key);
    // Calls `visit` for every row; false when reading failed or `visit`
    // answered false.
    [[nodiscard]] bool forEachRow(const std::function<bool(QByteArrayView key, const SealedRow& row)>& visit);
    // As forEachRow, for the rows whose stored key starts with `keyPrefix`
    // only: a range of the key index, so the other rows are never read.
    [[nodiscard]] bool forEachRowWithPrefix(QByteArrayView keyPrefix,
                                            const std::function<bool(QByteArrayView key, const SealedRow& row)>& visit);
    [[nodiscard]] std::optional<qint64> rowCount();

    [[nodiscard]] bool begin();
    [[nodiscard]] bool commit();
    void rollback();

    [[nodiscard]] QString lastError() const;

private:
    struct StatementFinalize {
        void operator()(sqlite3_stmt* statement) const;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalize>;

    explicit StoreDatabase(sqlite3* connection);

    [[nodiscard]] bool execute(const char* sql);
    // The cached statement for `sql`, reset and ready to bind; null on error.
    [[nodiscard]] sqlite3_stmt* prepared(Statement& slot, const char* sql);
    [[nodiscard]] static bool visitRows(sqlite3_stmt* statement,
                                        const std::function<bool(QByteArrayView key, const SealedRow& row)>& visit);

    sqlite3* m_connection;
    Statement m_metaGet;
    Statement m_metaPut;
    Statement m_rowGet;
    Statement m_rowPut;
    Statement m_rowRemove;
    Statement m_rowAll;
    Statement m_rowRange;
    Statement m_rowFrom;
    Statement m_rowCount;
};

} // namespace vesk::secure_store
