#pragma once

#include "core/media/playback/content_media_lease.h"
#include "core/state/feeds/post_image_disk.h"
#include "core/util/async/one_shot.h"
#include "core/util/errors.h"

#include <QHash>
#include <QList>

#include <functional>
#include <memory>

namespace vesk::test {

// Leases whose answers the test gives: at once through `answer`, or later
// through each request's `reply` when `answer` is empty. The answer comes
// back even when the account changed meanwhile, as a lease that had just
// finished would give it; a real lease cannot be made to do that.
class ScriptedLeases final : public ContentMediaLeaseFactory {
public:
    ScriptedLeases() : ContentMediaLeaseFactory(ContentMediaLeaseServices{}) {}

    struct Request {
        QUrl uri;
        QString validator;
        std::function<bool()> foreground;
        OneShot<ScopedImageRepresentation> reply;
    };

    std::shared_ptr<ContentMediaLease> openLease(std::function<bool()> isCurrent) override;

    std::function<ScopedImageRepresentation(const Request&)> answer;
    QList<std::shared_ptr<Request>> requests;
    int opened = 0;
    int closed = 0;
};

// A sealed disk in memory: (account, uri) → validator and bytes.
class MemoryPostImageDisk final : public PostImageDisk {
public:
    struct Sealed {
        QString validator;
        QByteArray bytes;
    };

    [[nodiscard]] std::optional<QString> validator(const QString& accountKey, const QUrl& uri) const override;
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> readValidated(QString accountKey, QUrl uri, QString validator,
                                                                       std::function<bool()> isCurrent) override;
    void write(const QString& accountKey, const QUrl& uri, const QString& validator, QByteArray bytes,
               std::function<bool()> isCurrent) override;
    [[nodiscard]] QCoro::Task<void> remove(QString accountKey, QUrl uri) override;
    [[nodiscard]] QCoro::Task<void> clearAccount(QString accountKey) override;

    [[nodiscard]] static QString keyOf(const QString& accountKey, const QUrl& uri);

    QHash<QString, Sealed> sealed;
    QStringList writes;
    QStringList removals;
    int reads = 0;
    // Every read finds the sealed copy unreadable (a broken seal).
    bool readsFail = false;
};

} // namespace vesk::test
