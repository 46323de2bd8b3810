#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace vesk::secure_store::test {

// Every byte of the store's file and its write-ahead companions.
[[nodiscard]] QByteArray storeFileBytes(const QString& path);
// The permission bits of a file or folder.
[[nodiscard]] unsigned modeOf(const QString& path);
// Runs one statement on the file directly (bypassing the store).
[[nodiscard]] bool runSql(const QString& path, const QString& sql);
// Every row of both tables as text, read directly.
[[nodiscard]] QByteArray storeRows(const QString& path);
// A metadata value of the store, read directly.
[[nodiscard]] std::optional<QByteArray> storeMeta(const QString& path, const char* name);

} // namespace vesk::secure_store::test
