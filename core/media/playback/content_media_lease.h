#pragma once

#include "core/api/media/content_media_response.h"
#include "core/media/scoped_image_representation.h"

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

class Clock;
class MediaDownloadGate;
class MediaPlaybackPriority;
class TimerSource;
class TolvaneApi;
class VideoNetworkEstimate;

// What every lease of the process shares. The priority is the API client's
// own (the process's one); the others must outlive every lease.
struct ContentMediaLeaseServices {
    std::shared_ptr<TolvaneApi> api;
    MediaDownloadGate* gate = nullptr;       // publication media: at most 4 image reads at once
    VideoNetworkEstimate* estimate = nullptr; // fed by probed video bodies
    TimerSource* timers = nullptr;           // image deadlines and stalls
    const Clock* clock = nullptr;            // wall clock of the transfer probe
};

// The one way scoped media of one account is opened. A lease knows every
// request and response it has open and cancels all of them when it is
// closed; after that, or once its account check fails, every new open fails
// with StateError "media_account_changed". Every GET counts as a foreground
// read of the playback priority until its response is released (HEADs do
// not), and no failure leaves one counted. Video bodies of content media are
// measured for the throughput estimate. The lease may be dropped while its
// requests run: they hold its state, never the object.
class ContentMediaLease {
public:
    static constexpr qint64 kMaxImageBytes = 25'165'824;
    static constexpr qint64 kImageDeadlineMicros = 45'000'000;
    static constexpr qint64 kForegroundImageDeadlineMicros = 120'000'000;
    static constexpr qint64 kImageStallMicros = 15'000'000;

    using Predicate = std::function<bool()>;
    using CancelReady = std::function<void(std::function<void()>)>;
    using CachedRange = std::function<QCoro::Task<ContentMediaResponse>(QUrl, QString)>;
    using Response = std::shared_ptr<ContentMediaResponse>;

    struct Options {
        Predicate isCurrentAccount;
        bool chat = false;
        // Chat leases only: serves ranged GETs from a local range cache.
        CachedRange cachedRange{};
        Predicate foregroundPlayback{};
    };

    struct OpenOptions {
        QString method = QStringLiteral("GET");
        std::optional<QString> range{};
        std::optional<QString> imageCacheValidator{};
        CancelReady onCancelReady{};
    };

    ContentMediaLease(ContentMediaLeaseServices services, Options options);
    ContentMediaLease(const ContentMediaLease&) = delete;
    ContentMediaLease& operator=(const ContentMediaLease&) = delete;
    // Does not close: owners close what they opened.
    virtual ~ContentMediaLease();

    [[nodiscard]] bool isCurrent() const;
    [[nodiscard]] bool isForegroundPlayback() const;
    [[nodiscard]] bool isChat() const;
    [[nodiscard]] bool isClosed() const;

    [[nodiscard]] QCoro::Task<Response> open(QUrl uri, OpenOptions options);
    // A plain GET.
    [[nodiscard]] QCoro::Task<Response> open(QUrl uri);
    void release(const Response& response);
    // Final; runs the image reads' hooks, cancels what waits and what is open.
    virtual void close();

    // A whole image through the publication media gate, with a deadline and,
    // when `isForeground` is given, a stall limit. A validator (also an
    // empty one: nothing stored yet) asks the API to revalidate a post's
    // original image; a non-empty one makes the request conditional.
    [[nodiscard]] virtual QCoro::Task<ScopedImageRepresentation> imageRepresentation(
        QUrl uri, Predicate isForeground, std::optional<QString> validator = std::nullopt);
    [[nodiscard]] virtual QCoro::Task<QByteArray> imageBytes(QUrl uri);
    // The video's playback source from its media manifest, else the URI.
    [[nodiscard]] virtual QCoro::Task<QUrl> playbackSource(QUrl uri);

    [[nodiscard]] int openResponseCount() const;
    [[nodiscard]] int pendingOpenCount() const;

    struct State;

protected:
    [[nodiscard]] const ContentMediaLeaseServices& services() const;
    // isCurrent() that stays safe to call after the lease object is gone.
    [[nodiscard]] Predicate currentCheck() const;

private:
    std::shared_ptr<State> m_state;
};

// Makes plain leases for the state's stores (the feed images).
class ContentMediaLeaseFactory {
public:
    explicit ContentMediaLeaseFactory(ContentMediaLeaseServices services);
    ContentMediaLeaseFactory(const ContentMediaLeaseFactory&) = delete;
    ContentMediaLeaseFactory& operator=(const ContentMediaLeaseFactory&) = delete;
    virtual ~ContentMediaLeaseFactory();

    [[nodiscard]] virtual std::shared_ptr<ContentMediaLease> openLease(ContentMediaLease::Predicate isCurrent);
    [[nodiscard]] const ContentMediaLeaseServices& services() const noexcept { return m_services; }

private:
    ContentMediaLeaseServices m_services;
};

// The content type cut at ";", trimmed and lower-cased.
[[nodiscard]] QString mediaContentTypeEssence(const std::optional<QString>& contentType);
// A video body: "video/…", or "application/octet-stream" on a path ending
// in ".mp4", ".ts" or "/video/".
[[nodiscard]] bool isProbedVideoBody(const QUrl& uri, const std::optional<QString>& contentType);

} // namespace vesk
