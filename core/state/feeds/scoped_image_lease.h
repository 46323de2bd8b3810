#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

// What the media lease answers for a scoped image: the bytes (none for a
// not-modified answer) and the cache validator the service sent, if any.
struct ScopedImageRepresentation {
    std::optional<QByteArray> bytes;
    std::optional<QString> validator;
};

// An account-bound lease for scoped content media (the media pipeline's).
// Every request first asks the lease's account check; after close() or a
// failed check it fails with StateError "media_account_changed", and with
// ScopedMediaAccessDenied when the service refuses the account.
class ScopedImageLease {
public:
    ScopedImageLease() = default;
    ScopedImageLease(const ScopedImageLease&) = delete;
    ScopedImageLease& operator=(const ScopedImageLease&) = delete;
    virtual ~ScopedImageLease();

    // A non-empty validator makes the request conditional. `isForeground`
    // tells the download gate whether a reader shows the image now.
    [[nodiscard]] virtual QCoro::Task<ScopedImageRepresentation> imageRepresentation(QUrl uri,
                                                                                   std::function<bool()> isForeground,
                                                                                   QString validator) = 0;
    // Once; pending requests are cancelled.
    virtual void close() = 0;
};

// Opens leases over the state's API client.
class ScopedImageLeaseFactory {
public:
    ScopedImageLeaseFactory() = default;
    ScopedImageLeaseFactory(const ScopedImageLeaseFactory&) = delete;
    ScopedImageLeaseFactory& operator=(const ScopedImageLeaseFactory&) = delete;
    virtual ~ScopedImageLeaseFactory();

    [[nodiscard]] virtual std::shared_ptr<ScopedImageLease> openLease(std::function<bool()> isCurrent) = 0;
};

} // namespace vesk
