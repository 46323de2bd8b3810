#include "core/state/feeds/neutral_post_image_disk.h"

namespace vesk {

std::optional<QString> NeutralPostImageDisk::validator(const QString& accountKey, const QUrl& uri) const
{
    Q_UNUSED(accountKey);
    Q_UNUSED(uri);
    return std::nullopt;
}

QCoro::Task<std::optional<QByteArray>> NeutralPostImageDisk::readValidated(QString accountKey, QUrl uri,
                                                                           QString validator,
                                                                           std::function<bool()> isCurrent)
{
    Q_UNUSED(accountKey);
    Q_UNUSED(uri);
    Q_UNUSED(validator);
    Q_UNUSED(isCurrent);
    co_return std::nullopt;
}

void NeutralPostImageDisk::write(const QString& accountKey, const QUrl& uri, const QString& validator,
                                 QByteArray bytes, std::function<bool()> isCurrent)
{
    Q_UNUSED(accountKey);
    Q_UNUSED(uri);
    Q_UNUSED(validator);
    Q_UNUSED(bytes);
    Q_UNUSED(isCurrent);
}

QCoro::Task<void> NeutralPostImageDisk::remove(QString accountKey, QUrl uri)
{
    Q_UNUSED(accountKey);
    Q_UNUSED(uri);
    co_return;
}

QCoro::Task<void> NeutralPostImageDisk::clearAccount(QString accountKey)
{
    Q_UNUSED(accountKey);
    co_return;
}

} // namespace vesk
