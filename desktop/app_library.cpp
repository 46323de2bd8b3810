#include "desktop/app_library.h"

#include <QFileInfo>
#include <QLibrary>

namespace vesk {

VeskAppMainFunction loadAppEntry(const QString& libraryPath, QString* error)
{
    // QLibrary would try other suffixes and search paths for a missing file:
    // only this very file may be loaded.
    if (!QFileInfo(libraryPath).isFile()) {
        *error = QStringLiteral("The application library ") + libraryPath + QStringLiteral(" does not exist");
        return nullptr;
    }
    QLibrary library(libraryPath);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        *error = QStringLiteral("Cannot load the application library ") + libraryPath + QStringLiteral(": ")
            + library.errorString();
        return nullptr;
    }
    auto entry = reinterpret_cast<VeskAppMainFunction>(library.resolve(kVeskAppMainSymbol));
    if (!entry) {
        *error = QStringLiteral("The application library ") + libraryPath
            + QStringLiteral(" has no entry point ") + QLatin1StringView(kVeskAppMainSymbol);
        return nullptr;
    }
    return entry;
}

} // namespace vesk
