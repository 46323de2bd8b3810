#pragma once

#include "core/media/cache/app_media_cache_stats.h"
#include "core/media/media_host_settings.h"
#include "core/util/async/keyed_flights.h"

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class Clock;
class DecodedImageCache;
class HttpClient;
class HttpResponse;
class MediaDownloadGate;
class TimerSource;
struct CheckedFolder;
struct HttpClientOptions;

// Trusted public media kept on disk, shared by every account of the device:
// one download per URL however many ask, streamed into an owner-only ".part"
// file that is synced before it takes the final name, so a crash never
// leaves a short file under it. Downloads, image loads and sidecar
// refreshes never fail towards their callers: any network, protocol, size,
// type or file problem ends in nothing, with the part removed. A new
// generation (resetSession, clear) makes results that straddle it harmless.
// The folder is "vesk_media_cache" in the user's cache folder, 0700; when
// it is a link or not ours the cache answers nothing and writes nothing.
// changed() is the one notification, for the image views.
class AppMediaCache : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kDefaultPruneLimit = 805306368;
    static constexpr qint64 kMaxFileBytes = 188743680;
    static constexpr qint64 kMaxImageBytes = 25165824;
    static constexpr qint64 kHeadBudgetMicros = 25'000'000;
    static constexpr qint64 kMirrorHeadBudgetMicros = 5'000'000;
    static constexpr qint64 kBodyMicros = 30'000'000;
    static constexpr qint64 kMirrorPreferenceMicros = 120'000'000;
    static constexpr qint64 kTouchIntervalMicros = 300'000'000;
    static constexpr int kRememberedTouches = 4096;

    using ClientFactory = std::function<std::shared_ptr<HttpClient>(const HttpClientOptions&)>;

    struct Options {
        MediaDownloadGate* gate = nullptr; // shared with the content-media lease
        TimerSource* timers = nullptr;     // every budget runs on these
        const Clock* clock = nullptr;      // wall time for sidecars, monotonic for the mirror
        DecodedImageCache* decodedImages = nullptr;
        ClientFactory clientFactory{};     // createHttpClient by default
        QString base{};                    // the user's cache folder by default
        qint64 pruneLimit = kDefaultPruneLimit;
        MediaHostSettings hosts = MediaHostSettings::active();
    };

    explicit AppMediaCache(Options options, QObject* parent = nullptr);
    ~AppMediaCache() override;

    [[nodiscard]] QCoro::Task<std::optional<QString>> fileForUrl(QString url, bool prefetch = false);
    [[nodiscard]] std::optional<QString> cachedFileForUrl(const QString& url);
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> imageBytesForUrl(QString url);
    void evictUrl(const QString& url);
    [[nodiscard]] QCoro::Task<void> resetSession();
    // Fails with StorageIoError "Some cached media files are still in use"
    // when anything but unfinished downloads is left.
    [[nodiscard]] QCoro::Task<void> clear();
    [[nodiscard]] QCoro::Task<AppMediaCacheStats> stats();
    void dispose();

    [[nodiscard]] qint64 generation() const noexcept { return m_generation; }
    // The folder's path; none when it cannot be made or is refused.
    [[nodiscard]] std::optional<QString> rootFolder() const;
    // Completes when no prune is running.
    [[nodiscard]] QCoro::Task<void> waitForPrune();

Q_SIGNALS:
    void changed();

private:
    struct Target;
    [[nodiscard]] std::optional<Target> targetFor(const QString& url, bool trustedOnly) const;
    [[nodiscard]] std::optional<CheckedFolder> openRoot() const;
    [[nodiscard]] HttpClient& client();
    [[nodiscard]] qint64 nowMicros() const;
    [[nodiscard]] qint64 monotonicMicros() const;

    [[nodiscard]] QCoro::Task<std::optional<QString>> downloadThroughGate(QString key, QUrl url);
    [[nodiscard]] QCoro::Task<std::optional<QString>> download(QString key, QUrl url);
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> downloadImageBytes(QUrl url);
    // Null where opening failed: downloads turn every failure into nothing.
    [[nodiscard]] QCoro::Task<std::shared_ptr<HttpResponse>> openResponseOrNone(QUrl url);
    [[nodiscard]] QCoro::Task<std::shared_ptr<HttpResponse>> openTrustedResponse(QUrl url);
    [[nodiscard]] QCoro::Task<std::shared_ptr<HttpResponse>> openMediaResponse(QUrl url, qint64 budgetMicros);
    void touchThrottled(const QString& key, const QString& mediaName, const QUrl& url, qint64 size);
    QFuture<bool> writeSidecar(const QString& mediaName, const QUrl& url, qint64 size);
    void forgetTouches();
    void schedulePrune();
    [[nodiscard]] QCoro::Task<void> runPrunes(qint64 limit);
    [[nodiscard]] QCoro::Task<bool> pruneOnce(qint64 limit);

    Options m_options;
    qint64 m_generation = 0;
    KeyedFlights<std::optional<QString>> m_inFlightFiles;
    KeyedFlights<std::optional<QByteArray>> m_inFlightImageBytes;
    QSet<QString> m_foregroundKeys;
    QHash<QString, qint64> m_lastTouched;
    std::deque<QString> m_touchOrder;
    QSet<QString> m_inFlightTouches;
    QHash<QString, qint64> m_preferMirrorUntil;
    std::shared_ptr<HttpClient> m_client;
    bool m_pruning = false;
    std::optional<qint64> m_pendingPruneLimit;
    std::shared_ptr<OneShot<void>> m_pruneDone;
};

} // namespace vesk
