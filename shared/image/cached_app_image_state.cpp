#include "shared/image/cached_app_image_state.h"

#include "core/media/app_media_url.h"
#include "core/media/cache/app_media_cache.h"
#include "core/media/content_media_routes.h"
#include "core/media/image_decode_budget.h"
#include "core/media/local_image_decode.h"
#include "core/media/media_url_trust.h"
#include "core/media/state/account_content_media_lease.h"
#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"
#include "core/state/feeds/feed_images.h"
#include "core/state/feeds/scoped_feed_image_provider.h"
#include "core/state/feeds/scoped_post_image.h"
#include "core/state/parts/account_parts.h"
#include "core/util/async/frame_clock.h"
#include "core/util/async/spawn.h"
#include "core/util/secure_bytes.h"
#include "shared/image/app_image_provider.h"
#include "shared/services/ui_services.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <openssl/crypto.h>

#include <cmath>

namespace vesk {

namespace {

// Qt's own Image.FillMode values.
enum FillMode { Stretch = 0, PreserveAspectFit = 1, PreserveAspectCrop = 2, Pad = 6 };

ImageFit fitOf(const QString& fit)
{
    if (fit == u"contain") {
        return ImageFit::Contain;
    }
    if (fit == u"fill") {
        return ImageFit::Fill;
    }
    if (fit == u"fitWidth") {
        return ImageFit::FitWidth;
    }
    if (fit == u"fitHeight") {
        return ImageFit::FitHeight;
    }
    if (fit == u"none") {
        return ImageFit::None;
    }
    if (fit == u"scaleDown") {
        return ImageFit::ScaleDown;
    }
    return ImageFit::Cover;
}

// "name@2x.png" is drawn at a scale of 2, as Qt reads it.
double assetScaleOf(const QString& path)
{
    static const QRegularExpression suffix(QStringLiteral("@([1-9](?:\\.[0-9]+)?)x\\.[A-Za-z0-9]+$"));
    const QRegularExpressionMatch match = suffix.match(path);
    return match.hasMatch() ? match.captured(1).toDouble() : 1.0;
}

std::optional<double> given(double value)
{
    return value >= 0 && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

double bound(double value)
{
    return value >= 0 ? value : ImageBoxConstraints::kUnbounded;
}

} // namespace

CachedAppImageState::CachedAppImageState(QObject* parent) : QObject(parent) {}

CachedAppImageState::CachedAppImageState(Services services, QObject* parent) : QObject(parent), m_services(services) {}

CachedAppImageState::~CachedAppImageState()
{
    m_shown = false;
    dropContent();
}

void CachedAppImageState::componentComplete()
{
    if (UiServices* ui = UiServices::of(this)) {
        m_services.cache = ui->mediaCache();
        m_services.timers = &ui->timers();
        m_services.frames = &ui->frameClock();
        m_services.runtime = &ui->asyncRuntime();
    }
    if (QQmlEngine* engine = qmlEngine(this)) {
        m_services.images = AppImageProvider::forEngine(engine);
        // Looked up, not followed: only a new scope matters to a view.
        AppStateScope* scope = AppStateScope::forEngine(engine);
        m_services.state = scope->state();
        connect(scope, &AppStateScope::stateChanged, this, [this, scope] { setAppState(scope->state()); });
        if (m_services.state) {
            AppImageProvider::ensureScopedFeedProvider(*engine, *m_services.state);
        }
    }
    start();
}

void CachedAppImageState::setAppState(AppState* state)
{
    m_services.state = state;
    m_appState = state;
    if (state) {
        if (QQmlEngine* engine = qmlEngine(this)) {
            AppImageProvider::ensureScopedFeedProvider(*engine, *state);
        }
    }
    // A scoped view without a lease waits for a state to open one.
    if (m_started && m_shown && m_road == Road::Scoped && !m_lease) {
        configure();
    }
}

void CachedAppImageState::start()
{
    if (m_started || !m_services.timers || !m_services.frames || !m_services.runtime) {
        return;
    }
    m_started = true;
    m_shown = true;
    m_cache = m_services.cache;
    m_appState = m_services.state;
    if (m_cache) {
        connect(m_cache, &AppMediaCache::changed, this, &CachedAppImageState::cacheChanged);
    }
    configure();
}

void CachedAppImageState::dispose()
{
    m_shown = false;
    dropContent();
    m_recoveryTimer.cancel();
    m_file.reset();
    m_pixelSize.reset();
    if (m_cache) {
        disconnect(m_cache, nullptr, this, nullptr);
    }
}

void CachedAppImageState::dropContent()
{
    if (m_postImage) {
        // The feed-image store owns it and evicts it.
        m_postImage.reset();
    }
    m_tracked.clear();
    ++m_loadGeneration;
    m_paintedGeneration = -1;
    if (const std::shared_ptr<ContentMediaLease> lease = std::move(m_lease)) {
        if (m_appState) {
            m_appState->accountParts().feedImages().releaseScopedFeedImages(lease.get());
        }
        lease->close();
    }
    if (!m_memoryId.isEmpty() && m_services.images) {
        m_services.images->removeMemoryImage(m_memoryId);
    }
    m_memoryId.clear();
    if (const std::shared_ptr<MemoryImage> memory = std::move(m_memory)) {
        memory->wipe();
    }
}

void CachedAppImageState::configure()
{
    // A picture of a scoped source is never kept behind the next one.
    m_afterScoped = m_road == Road::Scoped;
    dropContent();
    m_recoveryTimer.cancel();
    m_cacheGeneration = m_cache ? m_cache->generation() : 0;
    m_file.reset();
    m_bytesAsked = false;
    m_infoPending = false;
    m_failed = false;
    m_errorReported = false;
    m_recoveries = 0;
    m_recoveryInFlight = false;
    m_pixelSize.reset();
    m_imageScale = 1;
    m_sizeReportedFor.clear();

    const QString trimmed = m_url.trimmed();
    ImageRenditionRequest rendition;
    rendition.original = m_original;
    if (m_cacheWidth >= 0) {
        rendition.cacheWidth = m_cacheWidth;
    }
    rendition.width = given(m_boxWidth);
    m_source = trimmed.isEmpty() ? QString() : imageRenditionSource(resolveAppMediaUrl(trimmed), rendition);
    const QUrl parsed(m_source, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();

    if (trimmed.isEmpty()) {
        m_road = Road::Empty;
    } else if (isDemoMediaUrl(trimmed)) {
        m_road = Road::Demo;
    } else if (isAssetMediaUrl(trimmed)) {
        m_road = Road::Asset;
        m_source = assetMediaPath(trimmed);
    } else if (m_source.isEmpty() || !parsed.isValid()) {
        m_road = Road::Blocked;
    } else if (isScopedContentMediaUri(parsed)) {
        m_road = Road::Scoped;
    } else if (scheme == u"file") {
        m_road = Road::File;
        m_file = parsed.toLocalFile();
    } else if ((scheme == u"http" || scheme == u"https") && !isTrustedRemoteMediaUri(parsed)) {
        m_source.clear();
        m_road = Road::Blocked;
    } else {
        m_road = m_diskCache && m_cache ? Road::PublicDisk : Road::Memory;
    }

    switch (m_road) {
    case Road::Scoped: configureScoped(); break;
    case Road::PublicDisk: loadPublicFile(); break;
    case Road::Memory:
        if (m_cache) {
            // Kept out of the disk cache: memory only.
            m_cache->evictUrl(m_source);
        }
        loadPublicBytes();
        break;
    case Road::File:
    case Road::Asset: readEncodedInfo(); break;
    case Road::Empty:
    case Road::Blocked:
    case Road::Demo: break;
    }
    Q_EMIT viewChanged();
    if (m_road == Road::Blocked || (m_road == Road::Scoped && !m_lease)) {
        showError();
    }
}

void CachedAppImageState::configureScoped()
{
    AppState* state = m_appState;
    if (!state) {
        // Configured again once a state is installed above the view.
        return;
    }
    const QPointer<CachedAppImageState> self(this);
    std::function<void()> invalidated = [self] {
        if (self) {
            self->leaseInvalidated();
        }
    };
    if (m_services.openLease) {
        m_lease = m_services.openLease(*state, std::move(invalidated));
    } else {
        AccountContentMediaLease::AccountOptions options;
        options.onInvalidated = std::move(invalidated);
        m_lease = std::make_shared<AccountContentMediaLease>(*state, std::move(options));
    }
    const QUrl uri(m_source, QUrl::StrictMode);
    if (isScopedPostOriginalImage(uri)) {
        if (std::shared_ptr<ScopedPostImage> ready =
                state->accountParts().feedImages().readyScopedPostImage(uri, m_lease.get())) {
            showPostImage(std::move(ready));
        } else {
            loadScoped();
        }
    } else {
        loadScoped();
    }
    if (m_cache) {
        // Scoped media never stays in the public cache.
        m_cache->evictUrl(m_source);
    }
}

void CachedAppImageState::leaseInvalidated()
{
    if (!m_shown) {
        return;
    }
    // The lease calls from inside itself: it goes after this turn, and the
    // view configures again (for the account signed in now) at once.
    std::shared_ptr<ContentMediaLease> retired = std::move(m_lease);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [retired] { retired->close(); }, Qt::QueuedConnection);
    configure();
}

bool CachedAppImageState::leaseUsable() const
{
    return m_lease && !m_lease->isClosed() && m_lease->isCurrent();
}

bool CachedAppImageState::scopedStillWanted(qint64 generation, const std::shared_ptr<ContentMediaLease>& lease) const
{
    return m_shown && m_loadGeneration == generation && m_lease == lease && leaseUsable();
}

void CachedAppImageState::loadScoped()
{
    const qint64 generation = m_loadGeneration;
    const std::shared_ptr<ContentMediaLease> lease = m_lease;
    const QUrl uri(m_source, QUrl::StrictMode);
    AppState* state = m_appState;
    const bool post = isScopedPostOriginalImage(uri);
    spawn(*m_services.runtime, [self = QPointer(this), state = QPointer(state), lease, uri, post,
                                generation]() -> QCoro::Task<void> {
        if (post) {
            std::shared_ptr<ScopedPostImage> image;
            if (state) {
                try {
                    QCoro::Task<std::shared_ptr<ScopedPostImage>> reading =
                        state->accountParts().feedImages().readScopedPostImage(uri, lease.get());
                    image = co_await std::move(reading);
                } catch (...) {
                    image.reset();
                }
            }
            if (!self || !self->scopedStillWanted(generation, lease)) {
                co_return;
            }
            self->showPostImage(std::move(image));
            co_return;
        }
        QByteArray bytes;
        try {
            QCoro::Task<QByteArray> reading = lease->imageBytes(uri);
            bytes = co_await std::move(reading);
        } catch (...) {
            bytes = QByteArray();
        }
        if (!self) {
            // Nobody to show them: zeros, where they lie.
            wipeBytes(bytes);
            co_return;
        }
        if (!self->scopedStillWanted(generation, lease)) {
            self->wipeLate(bytes);
            co_return;
        }
        if (bytes.isEmpty()) {
            self->showMemory(nullptr);
            co_return;
        }
        SecureBytes own(QByteArrayView(bytes.constData(), bytes.size()));
        self->wipeLate(bytes);
        self->showMemory(MemoryImage::scopedBytes(std::move(own), self->m_wipeObserver));
    });
}

void CachedAppImageState::wipeLate(QByteArray& bytes) const
{
    if (bytes.isEmpty()) {
        return;
    }
    if (!bytes.isDetached()) {
        // Shared: the other holder's bytes, and its wipe.
        bytes = QByteArray();
        return;
    }
    OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    if (m_wipeObserver) {
        m_wipeObserver(QByteArrayView(bytes.constData(), bytes.size()));
    }
    bytes = QByteArray();
}

void CachedAppImageState::showPostImage(std::shared_ptr<ScopedPostImage> image)
{
    m_recoveryInFlight = false;
    if (!image || !image->isLive()) {
        showError();
        return;
    }
    m_postImage = std::move(image);
    m_failed = false;
    // The header of the store's bytes, in place: a post image's bytes are
    // already in memory, and reading them on a worker would race their wipe.
    std::optional<EncodedImageInfo> info;
    if (AppState* state = m_appState) {
        const std::shared_ptr<AccountFeedImages>& store = state->accountParts().feedImages().store();
        const std::shared_ptr<FeedImageLoad> entry = store ? store->entry(QUrl(m_source, QUrl::StrictMode)) : nullptr;
        if (entry && entry->bytes && !entry->bytes->isWiped()) {
            const QByteArrayView view = entry->bytes->view();
            info = encodedImageInfoForBytes(QByteArray::fromRawData(view.data(), view.size()));
        }
    }
    applyEncodedInfo(info ? std::optional<QSize>(info->pixelSize) : std::nullopt, 1);
}

void CachedAppImageState::showMemory(std::shared_ptr<MemoryImage> image)
{
    m_recoveryInFlight = false;
    if (!image || !m_services.images) {
        if (image) {
            image->wipe();
        }
        showError();
        return;
    }
    m_failed = false;
    m_memory = std::move(image);
    m_memoryId = m_services.images->addMemoryImage(m_memory);
    readEncodedInfo();
}

void CachedAppImageState::loadPublicFile()
{
    const qint64 generation = m_loadGeneration;
    spawn(*m_services.runtime, [self = QPointer(this), cache = m_cache, source = m_source, generation]() -> QCoro::Task<void> {
        if (!cache) {
            co_return;
        }
        QCoro::Task<std::optional<QString>> lookup = cache->fileForUrl(source);
        std::optional<QString> file = co_await std::move(lookup);
        if (!self || !self->m_shown || self->m_loadGeneration != generation || self->m_source != source) {
            co_return;
        }
        if (!file) {
            // No file: the picture may still come into memory.
            self->loadPublicBytes();
            co_return;
        }
        self->showFile(std::move(file));
    });
}

void CachedAppImageState::loadPublicBytes()
{
    if (!m_cache || !m_services.images) {
        showError();
        return;
    }
    m_bytesAsked = true;
    const qint64 generation = m_loadGeneration;
    spawn(*m_services.runtime, [self = QPointer(this), cache = m_cache, source = m_source, generation]() -> QCoro::Task<void> {
        if (!cache) {
            co_return;
        }
        QCoro::Task<std::optional<QByteArray>> loading = cache->imageBytesForUrl(source);
        std::optional<QByteArray> bytes = co_await std::move(loading);
        if (!self || !self->m_shown || self->m_loadGeneration != generation || self->m_source != source) {
            co_return;
        }
        self->showMemory(bytes && !bytes->isEmpty() ? MemoryImage::publicBytes(std::move(*bytes)) : nullptr);
    });
}

void CachedAppImageState::showFile(std::optional<QString> file)
{
    m_recoveryInFlight = false;
    if (!file) {
        showError();
        return;
    }
    m_failed = false;
    m_file = std::move(file);
    readEncodedInfo();
}

void CachedAppImageState::readEncodedInfo()
{
    // Headers are read on a worker: files may sit on a slow disk.
    QFuture<std::optional<EncodedImageInfo>> reading;
    if (m_road == Road::Asset) {
        const QString path = QStringLiteral(":/Vesk/Ui/") + m_source;
        const double scale = assetScaleOf(m_source);
        reading = QtConcurrent::run([path, scale]() -> std::optional<EncodedImageInfo> {
            std::optional<EncodedImageInfo> info = encodedImageInfoForFile(path);
            if (info) {
                info->scale = scale;
            }
            return info;
        });
    } else if (m_memory) {
        reading = QtConcurrent::run([memory = m_memory] { return memory->info(); });
    } else if (m_file) {
        reading = QtConcurrent::run([path = *m_file] { return encodedImageInfoForFile(path); });
    } else {
        applyEncodedInfo(std::nullopt, 1);
        return;
    }
    m_infoPending = true;
    Q_EMIT viewChanged();
    const qint64 generation = m_loadGeneration;
    spawn(*m_services.runtime, [self = QPointer(this), reading = std::move(reading), source = m_source,
                                generation]() mutable -> QCoro::Task<void> {
        const std::optional<EncodedImageInfo> info = co_await std::move(reading);
        if (!self || !self->m_shown || self->m_loadGeneration != generation || self->m_source != source) {
            co_return;
        }
        if (self->m_road == Road::Scoped && !self->leaseUsable()) {
            co_return;
        }
        self->m_infoPending = false;
        self->applyEncodedInfo(info ? std::optional<QSize>(info->pixelSize) : std::nullopt, info ? info->scale : 1);
    });
}

void CachedAppImageState::applyEncodedInfo(std::optional<QSize> pixels, double scale)
{
    m_pixelSize = pixels;
    m_imageScale = pixels ? scale : 1;
    trackProvider();
    Q_EMIT viewChanged();
    if (!pixels) {
        // A header that cannot be read: the picture cannot be shown.
        showError();
    }
}

void CachedAppImageState::showError()
{
    const bool newly = !m_failed;
    m_failed = true;
    m_recoveryInFlight = false;
    if (newly) {
        Q_EMIT viewChanged();
    }
    scheduleRecovery();
    if (m_errorReported) {
        return;
    }
    m_errorReported = true;
    const qint64 generation = m_loadGeneration;
    const QString source = m_source;
    m_services.frames->afterNextFrame(this, [this, generation, source] {
        if (m_shown && m_loadGeneration == generation && m_source == source) {
            Q_EMIT failed();
        }
    });
}

void CachedAppImageState::scheduleRecovery()
{
    // Only network media can be fetched again; a blocked reference never is.
    const bool network = m_road == Road::PublicDisk || m_road == Road::Memory || m_road == Road::Scoped;
    if (!network || m_source.isEmpty() || m_recoveryInFlight || m_recoveryTimer.isPending() ||
        m_recoveries >= kMaxRecoveries) {
        return;
    }
    const qint64 delay = kRecoveryDelaysMicros[m_recoveries];
    ++m_recoveries;
    const qint64 generation = m_loadGeneration;
    m_recoveryTimer = m_services.timers->schedule(delay, [this, generation] {
        if (m_loadGeneration == generation) {
            recover();
        }
    });
    Q_EMIT viewChanged();
}

void CachedAppImageState::recover()
{
    if (!m_shown) {
        return;
    }
    if (m_road == Road::Scoped) {
        if (!leaseUsable()) {
            return;
        }
        m_recoveryInFlight = true;
        m_postImage.reset();
        loadScoped();
        return;
    }
    m_recoveryInFlight = true;
    if (m_road == Road::PublicDisk && !m_bytesAsked) {
        loadPublicFile();
    } else {
        loadPublicBytes();
    }
}

void CachedAppImageState::cacheChanged()
{
    // A clear or an account reset starts a new generation; the eviction of
    // one URL does not concern this view, nor anything while it keeps out of
    // the disk cache.
    if (m_shown && m_diskCache && m_cache && m_cache->generation() != m_cacheGeneration) {
        configure();
    }
}

void CachedAppImageState::trackProvider()
{
    if (view() != View::Image) {
        return;
    }
    if (m_postImage) {
        m_postImage->track(providerKey());
    } else if (m_road == Road::Scoped) {
        m_tracked.insert(providerKey());
    }
}

QString CachedAppImageState::providerKey() const
{
    const QSize size = decodeSize();
    return imageSource().toString() + u'@' + QString::number(size.width()) + u'x' + QString::number(size.height());
}

void CachedAppImageState::imageReady()
{
    if (view() != View::Image) {
        return;
    }
    trackProvider();
    if (m_postImage && m_postImage->isLive()) {
        m_postImage->markPainted(providerKey());
        if (m_paintedGeneration != m_loadGeneration) {
            m_paintedGeneration = m_loadGeneration;
            Q_EMIT viewChanged();
        }
    }
    if (!m_pixelSize || m_sizeReportedFor == m_source) {
        return;
    }
    m_sizeReportedFor = m_source;
    const qint64 generation = m_loadGeneration;
    const QString source = m_source;
    const QSize size = *m_pixelSize;
    const std::shared_ptr<ContentMediaLease> lease = m_lease;
    const bool scoped = m_road == Road::Scoped;
    m_services.frames->afterNextFrame(this, [this, generation, source, size, lease, scoped] {
        if (!m_shown || m_loadGeneration != generation || m_source != source) {
            return;
        }
        if (scoped && !scopedStillWanted(generation, lease)) {
            return;
        }
        Q_EMIT imageSize(size);
    });
}

void CachedAppImageState::imageFailed()
{
    if (view() == View::Image) {
        showError();
    }
}

QStringList CachedAppImageState::trackedProviders() const
{
    if (m_postImage) {
        return m_postImage->trackedProviders().values();
    }
    return m_tracked.values();
}

CachedAppImageState::View CachedAppImageState::view() const
{
    switch (m_road) {
    case Road::Empty: return View::Loading;
    case Road::Blocked: return View::Error;
    case Road::Demo: return View::Demo;
    case Road::Scoped:
        if (!leaseUsable()) {
            return View::Error;
        }
        if (m_postImage && !m_postImage->isLive()) {
            return View::Error;
        }
        break;
    case Road::Asset:
    case Road::File:
    case Road::PublicDisk:
    case Road::Memory: break;
    }
    if (m_failed) {
        return View::Error;
    }
    const double width = given(m_boxWidth).value_or(bound(m_availableWidth));
    const double height = given(m_boxHeight).value_or(bound(m_availableHeight));
    if (width == 0 || height == 0) {
        return View::EmptyBox;
    }
    const bool held = m_road == Road::Scoped ? (m_postImage || m_memory) : (m_road == Road::Asset || m_file || m_memory);
    return held && m_pixelSize && !m_infoPending ? View::Image : View::Loading;
}

QUrl CachedAppImageState::imageSource() const
{
    if (view() != View::Image) {
        return {};
    }
    if (m_road == Road::Asset) {
        return QUrl(QStringLiteral("qrc:/Vesk/Ui/") + m_source);
    }
    if (m_postImage) {
        return QUrl(ScopedFeedImageProvider::sourceUrl(m_postImage->sourceId()));
    }
    if (m_memory) {
        return QUrl(AppImageProvider::sourceUrl(m_memoryId));
    }
    if (m_road == Road::PublicDisk && m_services.images) {
        // A warm-up decode of this source at this size is served as it is.
        if (const std::optional<QString> decoded = m_services.images->decodedId(m_source, decodeSize())) {
            return QUrl(AppImageProvider::sourceUrl(*decoded));
        }
    }
    QUrl file = QUrl::fromLocalFile(*m_file);
    if (m_road == Road::PublicDisk) {
        // Qt's pixmap cache cannot drop one picture: a cleared cache gives new URLs.
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("g"), QString::number(m_cacheGeneration));
        file.setQuery(query);
    }
    return file;
}

bool CachedAppImageState::imageCached() const
{
    return imageSource().scheme() != u"image";
}

bool CachedAppImageState::keepsPrevious() const
{
    if (m_road == Road::Asset || m_road == Road::File || m_road == Road::PublicDisk || m_road == Road::Memory) {
        return !m_afterScoped;
    }
    if (m_road != Road::Scoped) {
        return false;
    }
    // A scoped view keeps only an earlier decode of the same post image.
    return m_postImage && m_postImage->isLive() && m_paintedGeneration == m_loadGeneration &&
           m_postImage->paintedProvider().has_value();
}

QString CachedAppImageState::demoReference() const
{
    return m_road == Road::Demo ? m_url.trimmed() : QString();
}

std::optional<QSize> CachedAppImageState::encodedPixelSize() const
{
    return m_pixelSize;
}

QSize CachedAppImageState::decodeSize() const
{
    if (view() != View::Image) {
        return {};
    }
    if (m_cacheWidth > 0 || m_cacheHeight > 0) {
        return QSize(std::max(m_cacheWidth, 0), std::max(m_cacheHeight, 0));
    }
    if (m_original || !m_pixelSize) {
        return {};
    }
    const ImageBoxConstraints constraints{0, bound(m_availableWidth), 0, bound(m_availableHeight)};
    const std::optional<ImageDecodeBudget> budget =
        imageDecodeBudget(constraints, fitOf(m_fit), given(m_boxHeight), QSizeF(*m_pixelSize), given(m_boxWidth),
                          m_devicePixelRatio, m_imageScale);
    return budget ? QSize(budget->decodeWidth, budget->decodeHeight) : QSize();
}

int CachedAppImageState::fillMode() const
{
    const ImageFit fit = fitOf(m_fit);
    const QSizeF image = m_pixelSize ? QSizeF(*m_pixelSize) / m_imageScale : QSizeF();
    const double boxW = given(m_boxWidth).value_or(m_availableWidth);
    const double boxH = given(m_boxHeight).value_or(m_availableHeight);
    const bool wider = !image.isEmpty() && boxW > 0 && boxH > 0 && image.width() / image.height() > boxW / boxH;
    switch (fit) {
    case ImageFit::Cover: return PreserveAspectCrop;
    case ImageFit::Contain: return PreserveAspectFit;
    case ImageFit::Fill: return Stretch;
    case ImageFit::None: return Pad;
    // Width matched: a picture wider than the box fits, a taller one is cropped.
    case ImageFit::FitWidth: return wider ? PreserveAspectFit : PreserveAspectCrop;
    case ImageFit::FitHeight: return wider ? PreserveAspectCrop : PreserveAspectFit;
    case ImageFit::ScaleDown:
        return !image.isEmpty() && image.width() <= boxW && image.height() <= boxH ? Pad : PreserveAspectFit;
    }
    return PreserveAspectCrop;
}

void CachedAppImageState::changeConfiguration()
{
    Q_EMIT configurationChanged();
    if (m_started && m_shown) {
        configure();
    }
}

void CachedAppImageState::setUrl(const QString& url)
{
    if (url != m_url) {
        m_url = url;
        changeConfiguration();
    }
}

void CachedAppImageState::setOriginal(bool original)
{
    if (original != m_original) {
        m_original = original;
        changeConfiguration();
    }
}

void CachedAppImageState::setCacheWidth(int width)
{
    if (width != m_cacheWidth) {
        m_cacheWidth = width;
        changeConfiguration();
    }
}

void CachedAppImageState::setCacheHeight(int height)
{
    // Not part of the configuration: only the decode size changes.
    if (height != m_cacheHeight) {
        m_cacheHeight = height;
        Q_EMIT configurationChanged();
        Q_EMIT viewChanged();
    }
}

void CachedAppImageState::setBoxWidth(double width)
{
    if (width != m_boxWidth) {
        m_boxWidth = width;
        changeConfiguration();
    }
}

void CachedAppImageState::setBoxHeight(double height)
{
    if (height != m_boxHeight) {
        m_boxHeight = height;
        Q_EMIT configurationChanged();
        Q_EMIT viewChanged();
    }
}

void CachedAppImageState::setDiskCache(bool diskCache)
{
    if (diskCache != m_diskCache) {
        m_diskCache = diskCache;
        changeConfiguration();
    }
}

void CachedAppImageState::setFit(const QString& fit)
{
    if (fit != m_fit) {
        m_fit = fit;
        Q_EMIT layoutChanged();
        Q_EMIT viewChanged();
    }
}

void CachedAppImageState::setAvailableWidth(double width)
{
    if (width != m_availableWidth) {
        m_availableWidth = width;
        Q_EMIT layoutChanged();
        Q_EMIT viewChanged();
    }
}

void CachedAppImageState::setAvailableHeight(double height)
{
    if (height != m_availableHeight) {
        m_availableHeight = height;
        Q_EMIT layoutChanged();
        Q_EMIT viewChanged();
    }
}

void CachedAppImageState::setDevicePixelRatio(double ratio)
{
    if (ratio != m_devicePixelRatio && ratio > 0) {
        m_devicePixelRatio = ratio;
        Q_EMIT layoutChanged();
        Q_EMIT viewChanged();
    }
}

} // namespace vesk
