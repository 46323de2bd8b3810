#pragma once

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class BinaryMessenger;
class Clock;

// A copy put on the device, as the saving side described it.
struct ExportedMediaFile {
    QString uri;      // full path of the copy
    QString name;     // its file name
    QString mime;
    QString location; // the place shown to the user: "Downloads\Vesk", "Загрузки\Vesk" or "Загрузки"

    bool operator==(const ExportedMediaFile&) const = default;
};

// Whether a name (or the last segment of a uri) may be opened without
// asking, and its lower-case final extension with the dot ("" for none).
struct AutoOpenNameCheck {
    QString extension;
    bool ok = false;
};

[[nodiscard]] AutoOpenNameCheck inspectAutoOpenName(const QString& text);

// Saves media and documents into the user's Downloads folder and opens such
// copies. Saving goes through the host's "tolvane/media_export" and, when
// the host has no handler, copies the file itself into Downloads/Vesk,
// taking each name by an exclusive create so two saves never overwrite
// each other. Opening is checked here (known media and document types
// only) and again by the host; without a host handler the file must also
// be a regular file strictly inside Downloads/Vesk before the system opener
// sees it. Channel errors other than a missing handler reach the caller as
// PlatformChannelError.
class DeviceMediaExporter {
public:
    // The local copy of a remote media URL, or none when the URL is not one
    // the media cache serves; a failed download throws.
    using RemoteMediaFiles = std::function<QCoro::Task<std::optional<QString>>(QString url)>;

    struct Dependencies {
        // Must outlive the exporter and every call in flight.
        BinaryMessenger* messenger = nullptr;
        // Milliseconds in fallback names; the system clock when null.
        const Clock* clock = nullptr;
        // None for every URL when empty (noRemoteMediaFiles).
        RemoteMediaFiles remoteMediaFiles{};
        // QStandardPaths' Downloads folder when empty.
        std::function<QString()> downloadsFolder{};
        // QDesktopServices when empty; true when the file was handed over.
        std::function<bool(const QString& path)> openFile{};
    };

    explicit DeviceMediaExporter(Dependencies dependencies);
    ~DeviceMediaExporter();
    DeviceMediaExporter(const DeviceMediaExporter&) = default;
    DeviceMediaExporter& operator=(const DeviceMediaExporter&) = default;

    // Answers none for every URL, until a media cache is plugged in.
    [[nodiscard]] static RemoteMediaFiles noRemoteMediaFiles();

    // None when the file does not exist or nothing was saved.
    [[nodiscard]] QCoro::Task<std::optional<ExportedMediaFile>> save(QString path, QString mime, QString name) const;
    // source: a local path, a "file" URI or a remote media URL.
    [[nodiscard]] QCoro::Task<std::optional<ExportedMediaFile>> saveSource(QString source, QString name,
                                                                            QString mime) const;
    [[nodiscard]] static bool canOpen(const ExportedMediaFile& file);
    // True when the file was handed to the system.
    [[nodiscard]] QCoro::Task<bool> open(ExportedMediaFile file) const;

    // The answer map a host would give, from copying into Downloads/Vesk
    // here; none without a Downloads folder or when nothing was copied.
    [[nodiscard]] QCoro::Task<std::optional<QVariantMap>> saveDesktopFallback(QString path, QString mime,
                                                                              QString name) const;
    // The last path segment with <>:"/\|?* and control characters replaced
    // by "_", trimmed; "vesk-attachment-<ms>" when nothing is left.
    [[nodiscard]] QString safeFileName(const QString& name) const;
    [[nodiscard]] static QString mimeForName(const QString& name);
    [[nodiscard]] static QString extensionForMime(const QString& mime);

    struct Shared;

private:
    std::shared_ptr<const Shared> m_shared;
};

} // namespace vesk
