#pragma once

#include "core/state/feeds/post_image_disk.h"

namespace vesk {

// No disk: nothing stored, nothing found.
class NeutralPostImageDisk : public PostImageDisk {
public:
    [[nodiscard]] std::optional<QString> validator(const QString& accountKey, const QUrl& uri) const override;
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> readValidated(QString accountKey, QUrl uri, QString validator,
                                                                       std::function<bool()> isCurrent) override;
    void write(const QString& accountKey, const QUrl& uri, const QString& validator, QByteArray bytes,
               std::function<bool()> isCurrent) override;
    [[nodiscard]] QCoro::Task<void> remove(QString accountKey, QUrl uri) override;
    [[nodiscard]] QCoro::Task<void> clearAccount(QString accountKey) override;
};

} // namespace vesk
