#pragma once

#include "core/json/json_value.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

// The names and small records of the private plaintext container, which
// other processes of the user write too: readers answer none for anything
// that is not exactly the expected record.
namespace vesk::plaintext_markers {

inline constexpr qint64 kMarkerFileLimit = 1024;
inline constexpr qint64 kSweepFileLimit = 512;
inline constexpr char kOwnerSchema[] = "vesk-chat-plaintext-owner-v1";
inline constexpr char kSweepSchema[] = "vesk-chat-plaintext-sweep-v1";

// "owner-" and 32 lower-case hex digits.
[[nodiscard]] bool isOwnerName(QStringView name);
// "vesk-chat-clear-" or "vesk-dm-plain-", 32 lower-case hex digits, and an
// optional "." with 1 to 16 ASCII letters and digits.
[[nodiscard]] bool isPlaintextFileName(QStringView name);
// owner.json: exactly schema, owner and a process_id above 0, where
// "owner-" + owner is the folder's name; at most 1,024 bytes.
[[nodiscard]] std::optional<JsonObject> readOwnerMarker(QByteArrayView bytes, QStringView folderName);
// sweep.json: exactly schema and an owner name "after"; at most 512 bytes.
[[nodiscard]] std::optional<QString> readSweepCursor(QByteArrayView bytes);

} // namespace vesk::plaintext_markers
