#pragma once

#include <QByteArrayView>
#include <QString>

namespace vesk {

// Creates `folder` (and its parents) when missing and makes it owner-only
// (0700). False with `error` set when it cannot.
[[nodiscard]] bool ensurePrivateFolder(const QString& folder, QString* error);

// Replaces `path` with `bytes` atomically: a temporary file beside it,
// owner-only (0600), flushed to disk, renamed over the old one, and the
// folder synced so the rename survives a crash. The old file stays intact
// on any failure. False with `error` set when it did not save.
[[nodiscard]] bool writeFileAtomically(const QString& path, QByteArrayView bytes, QString* error);

// Syncs the folder holding `path`, so renames and creations in it survive a
// crash.
[[nodiscard]] bool syncFolderOf(const QString& path, QString* error);

// Writes `bytes` to a new or truncated `path` (0600) and flushes it to disk.
[[nodiscard]] bool writeFileDurably(const QString& path, QByteArrayView bytes, QString* error);

} // namespace vesk
