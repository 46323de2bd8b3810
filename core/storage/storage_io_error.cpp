#include "core/storage/storage_io_error.h"

namespace vesk {

StorageIoError::StorageIoError(QString message, QString path) : VeskError(std::move(message)), m_path(std::move(path)) {}

QString StorageIoError::toString() const
{
    return QStringLiteral("FileSystemException: %1, path = '%2'").arg(message(), m_path);
}

} // namespace vesk
