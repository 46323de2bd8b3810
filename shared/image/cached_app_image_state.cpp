#include "shared/image/cached_app_image_state.h"

#include "core/media/app_media_url.h"
#include "core/media/cache/app_media_cache.h"
#include "core/media/content_media_routes.h"
#include "core/media/image_decode_budget.h"
#include "core/media/local_image_decode.h"
#include "core/media/media_url_trust.h"
#include "core/util/async/frame_clock.h"
#include "core/util/async/spawn.h"
#include "shared/services/ui_services.h"

#include <QRegularExpression>
#include <QUrlQuery>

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

CachedAppImageState::~CachedAppImageState() = default;

void CachedAppImageState::componentComplete()
{
    if (UiServices* ui = UiServices::of(this)) {
        m_services = {ui->mediaCache(), &ui->timers(), &ui->frameClock(), &ui->asyncRuntime()};
    }
    start();
}

void CachedAppImageState::start()
{
    if (m_started || !m_services.timers || !m_services.frames || !m_services.runtime) {
        return;
    }
    m_started = true;
    m_shown = true;
    m_cache = m_services.cache;
    if (m_cache) {
        connect(m_cache, &AppMediaCache::changed, this, &CachedAppImageState::cacheChanged);
    }
    configure();
}

void CachedAppImageState::dispose()
{
    m_shown = false;
    ++m_loadGeneration;
    m_recoveryTimer.cancel();
    m_file.reset();
    m_pixelSize.reset();
    if (m_cache) {
        disconnect(m_cache, nullptr, this, nullptr);
    }
}

void CachedAppImageState::configure()
{
    m_recoveryTimer.cancel();
    ++m_loadGeneration;
    m_cacheGeneration = m_cache ? m_cache->generation() : 0;
    m_file.reset();
    m_waiting = false;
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
    } else if (scheme == u"file") {
        m_road = Road::File;
        m_file = parsed.toLocalFile();
    } else if ((scheme == u"http" || scheme == u"https") && !isScopedContentMediaUri(parsed)) {
        if (!isTrustedRemoteMediaUri(parsed)) {
            m_source.clear();
            m_road = Road::Blocked;
        } else {
            m_road = m_diskCache && m_cache ? Road::PublicDisk : Road::Unsupported;
        }
    } else {
        // Scoped content media and in-memory sources take roads this view does not serve yet.
        m_road = Road::Unsupported;
    }

    if (m_road == Road::PublicDisk) {
        loadPublicFile();
    } else if (m_road == Road::File || m_road == Road::Asset) {
        readEncodedInfo();
    }
    Q_EMIT viewChanged();
    if (m_road == Road::Blocked || m_road == Road::Unsupported) {
        showError();
    }
}

void CachedAppImageState::loadPublicFile()
{
    m_waiting = true;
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
        self->showFile(std::move(file));
    });
}

void CachedAppImageState::showFile(std::optional<QString> file)
{
    m_waiting = false;
    m_recoveryInFlight = false;
    if (!file) {
        showError();
        return;
    }
    m_failed = false;
    m_file = std::move(file);
    readEncodedInfo();
    Q_EMIT viewChanged();
    if (!m_pixelSize) {
        showError();
    }
}

void CachedAppImageState::readEncodedInfo()
{
    std::optional<EncodedImageInfo> info;
    if (m_road == Road::Asset) {
        info = encodedImageInfoForFile(QStringLiteral(":/Vesk/Ui/") + m_source);
        if (info) {
            info->scale = assetScaleOf(m_source);
        }
    } else if (m_file) {
        info = encodedImageInfoForFile(*m_file);
    }
    if (info) {
        m_pixelSize = info->pixelSize;
        m_imageScale = info->scale;
    } else {
        m_pixelSize.reset();
        if (m_road == Road::Asset || m_road == Road::File) {
            m_failed = true;
        }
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
    // Only trusted public media can be fetched again; a blocked reference never is.
    if (m_road != Road::PublicDisk || m_recoveryInFlight || m_recoveryTimer.isPending() ||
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
    m_recoveryInFlight = true;
    loadPublicFile();
}

void CachedAppImageState::cacheChanged()
{
    // A clear or an account reset starts a new generation; the eviction of
    // one URL does not concern this view.
    if (m_shown && m_cache && m_cache->generation() != m_cacheGeneration) {
        configure();
    }
}

void CachedAppImageState::imageReady()
{
    if (!m_pixelSize || m_sizeReportedFor == m_source) {
        return;
    }
    m_sizeReportedFor = m_source;
    const qint64 generation = m_loadGeneration;
    const QString source = m_source;
    const QSize size = *m_pixelSize;
    m_services.frames->afterNextFrame(this, [this, generation, source, size] {
        if (m_shown && m_loadGeneration == generation && m_source == source) {
            Q_EMIT imageSize(size);
        }
    });
}

void CachedAppImageState::imageFailed()
{
    if (view() == View::Image) {
        showError();
    }
}

CachedAppImageState::View CachedAppImageState::view() const
{
    switch (m_road) {
    case Road::Empty: return View::Loading;
    case Road::Blocked:
    case Road::Unsupported: return View::Error;
    case Road::Demo: return View::Demo;
    case Road::Asset:
    case Road::File:
    case Road::PublicDisk: break;
    }
    if (m_failed) {
        return View::Error;
    }
    const double width = given(m_boxWidth).value_or(bound(m_availableWidth));
    const double height = given(m_boxHeight).value_or(bound(m_availableHeight));
    if (width == 0 || height == 0) {
        return View::EmptyBox;
    }
    return m_pixelSize ? View::Image : View::Loading;
}

QUrl CachedAppImageState::imageSource() const
{
    if (view() != View::Image) {
        return {};
    }
    if (m_road == Road::Asset) {
        return QUrl(QStringLiteral("qrc:/Vesk/Ui/") + m_source);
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
