#include "shared/gallery/app_media_gallery_saver.h"

#include "core/media/app_media_url.h"
#include "core/media/cache/app_media_cache.h"
#include "core/media/cache/media_runtime.h"
#include "core/media/content_media_routes.h"
#include "core/media/device_media_exporter.h"
#include "core/media/state/save_app_media_source.h"
#include "core/state/app_state.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "core/util/clock.h"
#include "core/util/errors.h"
#include "core/util/files/private_temporary_root.h"
#include "core/util/white_space.h"
#include "shared/gallery/app_media_gallery_page_state.h"
#include "shared/gallery/gallery_save_rules.h"
#include "shared/navigation/ui_host.h"
#include "shared/snack/app_snack_bars.h"

#include <QFileInfo>
#include <QUrl>

namespace vesk {

namespace {

const QString kVideoFailedText = QStringLiteral("Не удалось сохранить видео");

// Everything one save needs, copied: the saver and the page may go while it
// runs, so both are asked through their pointers when the answer comes.
struct SaveJob {
    QPointer<AppMediaGallerySaver> saver;
    QPointer<AppMediaGalleryPageState> page;
    AppState* state = nullptr;
    const DeviceMediaExporter* exporter = nullptr;
    AppMediaCache* cache = nullptr;
    UiHost* host = nullptr;
    QString reference;
    std::optional<PostMediaItem> item;
    qint64 nowMs = 0;
};

// Where our own producers put the media files they make.
QStringList ownMediaFolders(AppMediaCache* cache)
{
    QStringList roots;
    if (cache != nullptr) {
        if (std::optional<QString> root = cache->rootFolder()) {
            roots.append(*root);
        }
    }
    if (std::optional<QString> temporary = privateTemporaryRoot()) {
        roots.append(*temporary);
    }
    return roots;
}

struct LocalFile {
    bool isLocal = false; // the reference names a local file (a "file:" URI or an existing path)
    QString path;         // empty when refused
};

LocalFile localFileOf(const QString& reference, AppMediaCache* cache)
{
    QString candidate;
    if (reference.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        candidate = QUrl(reference).toLocalFile();
    } else if (QFileInfo::exists(reference)) {
        candidate = reference;
    } else {
        return {};
    }
    if (!galleryLocalFileAllowed(candidate, ownMediaFolders(cache))) {
        return {.isLocal = true, .path = {}};
    }
    return {.isLocal = true, .path = QFileInfo(candidate).canonicalFilePath()};
}

QCoro::Task<std::optional<ExportedMediaFile>> saveVideo(const SaveJob& job)
{
    QString source = resolveAppMediaUrl(job.item->videoUrl());
    if (source.isEmpty()) {
        co_return std::nullopt;
    }
    // A "file:" video from the service is held to our own folders too.
    const LocalFile local = localFileOf(source, job.cache);
    if (local.isLocal) {
        if (local.path.isEmpty()) {
            co_return std::nullopt;
        }
        source = local.path;
    }
    auto saving = saveAppMediaSource(job.state, *job.exporter, source, QStringLiteral("video/mp4"));
    std::optional<ExportedMediaFile> saved = co_await saving;
    co_return saved;
}

QCoro::Task<std::optional<ExportedMediaFile>> savePicture(const SaveJob& job)
{
    const QString reference = trimWhiteSpace(job.reference);
    const QString resolved = resolveAppMediaUrl(reference);
    if (!resolved.isEmpty() && isScopedContentMediaUrl(resolved)) {
        auto saving = saveAppMediaSource(job.state, *job.exporter, resolved);
        std::optional<ExportedMediaFile> saved = co_await saving;
        co_return saved;
    }
    const LocalFile local = localFileOf(reference, job.cache);
    std::optional<QString> file;
    if (local.isLocal) {
        if (local.path.isEmpty()) {
            co_return std::nullopt;
        }
        file = local.path;
    } else if (job.cache != nullptr && !resolved.isEmpty()) {
        // The image view loaded the resolved URL, so its copy is kept under it.
        auto finding = job.cache->fileForUrl(resolved);
        file = co_await finding;
    }
    if (!file || !QFileInfo(*file).isFile()) {
        co_return std::nullopt;
    }
    const QString name = galleryImageFileName(reference, job.nowMs);
    auto saving = job.exporter->save(*file, galleryImageMimeType(name), name);
    std::optional<ExportedMediaFile> saved = co_await saving;
    co_return saved;
}

QCoro::Task<std::optional<ExportedMediaFile>> runSave(SaveJob job)
{
    const bool video = job.item && job.item->isVideo();
    std::optional<ExportedMediaFile> saved;
    QString text;
    try {
        if (job.exporter == nullptr) {
            throw StateError(QStringLiteral("media_export_unavailable"));
        }
        if (video) {
            auto saving = saveVideo(job);
            saved = co_await saving;
            text = saved ? AppMediaGallerySaver::savedText(saved->location, saved->name) : kVideoFailedText;
        } else {
            auto saving = savePicture(job);
            saved = co_await saving;
            text = saved ? AppMediaGallerySaver::savedText(saved->location, saved->name)
                         : AppMediaGallerySaver::fileFailedText();
        }
    } catch (...) {
        saved.reset();
        text = AppMediaGallerySaver::fileFailedText();
    }
    if (job.page) {
        AppSnackBars* bars = job.host != nullptr ? job.host->snackBars() : nullptr;
        if (bars != nullptr) {
            bars->showAppSnackBar({.kind = SnackBarKind::Information, .text = text});
        }
        job.page->finishSave();
    }
    co_return saved;
}

} // namespace

AppMediaGallerySaver::AppMediaGallerySaver(AppMediaGallerySaverServices services,
                                           QList<std::optional<PostMediaItem>> mediaItems, QObject* parent)
    : QObject(parent), m_services(services), m_mediaItems(std::move(mediaItems))
{
}

AppMediaGallerySaver::~AppMediaGallerySaver() = default;

QString AppMediaGallerySaver::savedText(const QString& location, const QString& name)
{
    return QStringLiteral("Сохранено в «%1»: %2").arg(location, name);
}

QString AppMediaGallerySaver::fileFailedText()
{
    return QStringLiteral("Не удалось сохранить файл");
}

MediaRuntime* AppMediaGallerySaver::media() const
{
    if (m_services.media != nullptr) {
        return m_services.media;
    }
    return m_services.state != nullptr ? m_services.state->mediaCaches().mediaRuntime() : nullptr;
}

const DeviceMediaExporter* AppMediaGallerySaver::exporter() const
{
    if (m_services.exporter != nullptr) {
        return m_services.exporter;
    }
    MediaRuntime* runtime = media();
    return runtime != nullptr ? runtime->deviceMediaExporter() : nullptr;
}

const Clock& AppMediaGallerySaver::clock() const
{
    if (m_services.clock != nullptr) {
        return *m_services.clock;
    }
    return m_services.state != nullptr ? m_services.state->clock() : SystemClock::system();
}

bool AppMediaGallerySaver::save(AppMediaGalleryPageState* page)
{
    if (page == nullptr || m_running) {
        return false;
    }
    if (!page->saving()) {
        if (!page->beginSave()) {
            return false;
        }
    } else if (!page->currentMaySave()) {
        page->finishSave();
        return false;
    }
    const int index = page->currentIndex();
    MediaRuntime* runtime = media();
    SaveJob job{
        .saver = this,
        .page = page,
        .state = m_services.state,
        .exporter = exporter(),
        .cache = runtime != nullptr ? &runtime->mediaCache() : nullptr,
        .host = m_services.host,
        .reference = page->urls().value(index),
        .item = index >= 0 && index < m_mediaItems.size() ? m_mediaItems.at(index) : std::nullopt,
        .nowMs = clock().now().millis(),
    };
    m_running = true;
    auto driven = [](SaveJob owned) -> QCoro::Task<void> {
        QPointer<AppMediaGallerySaver> saver = owned.saver;
        auto running = runSave(std::move(owned));
        std::optional<ExportedMediaFile> saved = co_await running;
        if (saver) {
            saver->m_running = false;
            saver->m_lastSaved = std::move(saved);
            Q_EMIT saver->finished(saver->m_lastSaved.has_value());
        }
    };
    QCoro::Task<void> started = driven(std::move(job));
    Q_UNUSED(started);
    return true;
}

} // namespace vesk
