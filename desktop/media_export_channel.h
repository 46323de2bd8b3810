#pragma once

#include "core/util/files/file_safety.h"
#include "core/util/files/openable_file_types.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QObject;

namespace vesk {

class BinaryMessenger;
class MethodChannel;
struct MethodCall;
class MethodResult;

// Where "tolvane/media_export" saves and how it opens; tests replace them.
struct MediaExportSources {
    // The user's Downloads folder; the export folder is "Vesk" inside it.
    std::function<QString()> downloadsFolder{};
    // Hands a checked file to the system's default program; true when it
    // was handed over.
    std::function<bool(const QString& path)> openFile{};
};

// Downloads from QStandardPaths; opening through QDesktopServices (xdg-open
// or the desktop portal).
[[nodiscard]] MediaExportSources desktopMediaExportSources();

// The canonical path of a file that "open" may hand over: an openable name
// before and after resolving, a regular file strictly inside the export
// folder, no link. None otherwise.
[[nodiscard]] std::optional<QString> resolveOpenablePath(const QString& path, const QString& downloads);

// Serves "tolvane/media_export". "save" copies a file into Downloads/Vesk
// under a safe, unused name; the copy runs on a worker, one save after
// another, and each call is answered when its copy has ended, so the window
// never waits on a large file. "open" hands a saved media file or document
// to the system, never a program. A non-map argument is refused for every
// method; other methods answer "not implemented".
class MediaExportChannel {
public:
    MediaExportChannel(BinaryMessenger& messenger, MediaExportSources sources);
    // Stops taking calls, cancels the copy in progress (its partial file is
    // removed) and answers every unfinished save "Cannot copy attachment".
    ~MediaExportChannel();
    MediaExportChannel(const MediaExportChannel&) = delete;
    MediaExportChannel& operator=(const MediaExportChannel&) = delete;

    struct SaveJob;

private:
    class Worker;

    void handle(const MethodCall& call, const MethodResult& result);
    void save(const QVariantMap& arguments, const MethodResult& result);
    void open(const QVariantMap& arguments, const MethodResult& result) const;
    void deliver(const std::shared_ptr<SaveJob>& job);

    MediaExportSources m_sources;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<Worker> m_worker;
    std::vector<std::shared_ptr<SaveJob>> m_unanswered;
    std::unique_ptr<MethodChannel> m_channel;
};

} // namespace vesk
