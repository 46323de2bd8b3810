#pragma once

#include "core/util/errors.h"

namespace vesk {

// A file operation of a local store failed ("FileSystemException: ...").
class StorageIoError : public VeskError {
public:
    StorageIoError(QString message, QString path);

    [[nodiscard]] const QString& path() const noexcept { return m_path; }
    [[nodiscard]] QString toString() const override;

private:
    QString m_path;
};

} // namespace vesk
