#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace vesk {

// The sealed per-account disk cache of full-size post images (the media
// pipeline's). Keys are user identifiers; an empty key means no caching.
class PostImageDisk {
public:
    PostImageDisk() = default;
    PostImageDisk(const PostImageDisk&) = delete;
    PostImageDisk& operator=(const PostImageDisk&) = delete;
    virtual ~PostImageDisk();

    // The validator stored with a fresh sealed copy, else none.
    [[nodiscard]] virtual std::optional<QString> validator(const QString& accountKey, const QUrl& uri) const = 0;
    // The decrypted copy when its tag equals the validator and the check
    // still passes; none otherwise. Never fails.
    [[nodiscard]] virtual QCoro::Task<std::optional<QByteArray>> readValidated(QString accountKey, QUrl uri,
                                                                               QString validator,
                                                                               std::function<bool()> isCurrent) = 0;
    // Seals and stores in the background; best effort, never fails.
    virtual void write(const QString& accountKey, const QUrl& uri, const QString& validator, QByteArray bytes,
                       std::function<bool()> isCurrent) = 0;
    [[nodiscard]] virtual QCoro::Task<void> remove(QString accountKey, QUrl uri) = 0;
    [[nodiscard]] virtual QCoro::Task<void> clearAccount(QString accountKey) = 0;
};

} // namespace vesk
