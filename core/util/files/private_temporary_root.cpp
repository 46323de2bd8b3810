#include "core/util/files/private_temporary_root.h"

#include <QStandardPaths>

namespace vesk {

std::optional<CheckedFolder> openPrivateTemporaryRoot(QString* reason)
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty()) {
        if (reason) {
            *reason = QStringLiteral("no cache folder");
        }
        return std::nullopt;
    }
    return openOwnFolderChain(cache, {QStringLiteral("tmp")}, FolderRules{}, reason);
}

std::optional<QString> privateTemporaryRoot(QString* reason)
{
    std::optional<CheckedFolder> root = openPrivateTemporaryRoot(reason);
    if (!root) {
        return std::nullopt;
    }
    return root->path;
}

} // namespace vesk
