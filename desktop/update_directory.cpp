#include "desktop/update_directory.h"

#include "core/util/files/file_safety.h"
#include "desktop/desktop_log.h"

#include <QStandardPaths>

namespace vesk {

std::optional<QString> updateDirectory(const QString& dataHome)
{
    const QString home =
        dataHome.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) : dataHome;
    if (home.isEmpty()) {
        return std::nullopt;
    }
    QString reason;
    std::optional<CheckedFolder> folder
        = openOwnFolderChain(home, {QStringLiteral("Vesk"), QStringLiteral("updates")}, FolderRules{}, &reason);
    if (!folder) {
        qCWarning(lcDesktop) << "The update folder under" << home << "is refused:" << reason;
        return std::nullopt;
    }
    return folder->path;
}

} // namespace vesk
