#pragma once

#include "core/media/relay/chunked_chat_media_codec.h"

#include <QByteArray>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class ContentMediaLease;
class RandomSource;
class TimerSource;

// A small HTTP server on 127.0.0.1 that serves exactly one scoped medium to
// a video player through a content media lease: plain bytes with their
// ranges, HLS playlists after their check, or the plaintext of an encrypted
// chat attachment through its codec. Only requests that carry the relay's
// random path token and name 127.0.0.1 and its port as host are answered;
// the URL is a bearer capability and is never logged. The upstream reads
// run at most 4 at once (2 without foreground playback), 8 more wait.
class ContentMediaRelay : public std::enable_shared_from_this<ContentMediaRelay> {
public:
    struct Options {
        std::shared_ptr<ContentMediaLease> lease;
        QUrl upstream;
        // The API base of the lease's client: the route check's origin.
        QUrl apiBase;
        std::shared_ptr<const ChunkedChatMediaCodec> codec{};
        std::function<void()> onClosed{};
        TimerSource* timers = nullptr;  // the admission pump and wait
        RandomSource* random = nullptr; // the token; a secure source
    };

    static constexpr int kForegroundReads = 4;
    static constexpr int kBackgroundReads = 2;
    static constexpr int kMaxWaiting = 8;
    static constexpr qint64 kAdmissionWaitMicros = 8'000'000;
    static constexpr qint64 kPumpMicros = 50'000;
    static constexpr qint64 kMaxPlaylistBytes = 262'144;
    static constexpr qint64 kMaxBodyBytes = 1'099'511'627'776;
    static constexpr qint64 kMaxMetadataBytes = 2'097'152;
    static constexpr qint64 kMaxReadRange = 8'388'608;
    static constexpr qint64 kMaxChatSize = 2'147'483'648;
    static constexpr qint64 kMaxContentSize = 104'857'600;

    // Listening. StateError "invalid_media_route" for a URI outside the
    // lease's routes or a lease that is not current, "media_account_changed"
    // when the account changed while binding.
    [[nodiscard]] static QCoro::Task<std::shared_ptr<ContentMediaRelay>> start(Options options);

    ContentMediaRelay(const ContentMediaRelay&) = delete;
    ContentMediaRelay& operator=(const ContentMediaRelay&) = delete;
    ~ContentMediaRelay();

    // The URL to give the player.
    [[nodiscard]] QUrl uri() const;
    [[nodiscard]] quint16 port() const;
    [[nodiscard]] bool isClosed() const;
    [[nodiscard]] int activeReads() const;
    [[nodiscard]] int waitingReads() const;

    // The medium's size: the plaintext's with a codec, else a HEAD's
    // length. StateError "invalid_media_size".
    [[nodiscard]] QCoro::Task<qint64> size();
    // Exactly `length` bytes from `start` (plaintext with a codec).
    // StateError "invalid_media_read" / "incomplete_media_read".
    [[nodiscard]] QCoro::Task<QByteArray> readRange(qint64 start, qint64 length);
    // Offers verified plaintext to the block cache.
    void retainValidatedMetadata(qint64 offset, QByteArrayView bytes);
    // Final: refuses the waiting reads, closes the lease, wipes the cache and
    // drops the connections.
    [[nodiscard]] QCoro::Task<void> close();

    struct State;

private:
    explicit ContentMediaRelay(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};

} // namespace vesk
