#pragma once

#include "core/media/playback/video_controller.h"
#include "core/util/async/one_shot.h"

#include <QPointer>
#include <QUrl>

#include <memory>
#include <optional>

namespace vesk {

class AccountContentMediaLease;
class AppState;
class ContentMediaRelay;
class MediaRuntime;
class PreviewVideoQueue;

// How the caller wants its player to behave; kept on the controller for
// the surfaces that apply them.
struct AppVideoOptions {
    bool allowBackgroundPlayback = false;
    bool mixWithOthers = false;
};

struct AppVideoRequest {
    // Where the state is found when none is given (contentMediaState).
    const QObject* context = nullptr;
    AppState* state = nullptr;
    // The players and the preparation queue; the state's runtime when none
    // is given.
    MediaRuntime* media = nullptr;
    AppVideoOptions options{};
};

// A player bound to the account signed in when it was made: the video is
// read through an account lease and served to the player by a loopback
// relay; once the account changes it shows "Медиа недоступно в текущем
// аккаунте" and disposes itself. initialize() and dispose() run once; later
// calls share the first outcome.
class AccountVideoController final : public VideoController {
    Q_OBJECT

public:
    static constexpr QLatin1StringView kAccountChangedText{"Медиа недоступно в текущем аккаунте"};

    // The state must be alive now and may go later (the lease then
    // closes); the backend, the timers and the runtime must outlive it.
    AccountVideoController(VideoPlayerBackend& backend, TimerSource& timers, AppState& state, MediaRuntime* media,
                           QUrl sourceUri, AppVideoOptions options, QObject* parent = nullptr);
    ~AccountVideoController() override;

    [[nodiscard]] const QUrl& sourceUri() const noexcept { return m_sourceUri; }
    [[nodiscard]] const std::shared_ptr<AccountContentMediaLease>& lease() const noexcept { return m_lease; }
    [[nodiscard]] const std::shared_ptr<ContentMediaRelay>& relay() const noexcept { return m_relay; }
    [[nodiscard]] bool isHls() const noexcept { return m_isHls; }
    [[nodiscard]] bool isDisposed() const noexcept { return m_disposed; }
    [[nodiscard]] const AppVideoOptions& options() const noexcept { return m_options; }
    // Not disposed, and the lease still open for the current account.
    [[nodiscard]] bool isStillValid() const;

    [[nodiscard]] QCoro::Task<void> initialize() override;
    [[nodiscard]] QCoro::Task<void> dispose() override;
    // Closes the lease: pending reads end and no new ones start.
    void cancelVideoReads();

private:
    static QCoro::Task<void> initializeScoped(QPointer<AccountVideoController> self, OneShot<void> done);
    static QCoro::Task<void> disposeScoped(QPointer<AccountVideoController> self, OneShot<void> done);
    void onAccountChanged();

    QPointer<AppState> m_state;
    MediaRuntime* m_media = nullptr;
    QUrl m_sourceUri;
    AppVideoOptions m_options;
    std::shared_ptr<AccountContentMediaLease> m_lease;
    std::shared_ptr<ContentMediaRelay> m_relay;
    std::optional<OneShot<void>> m_initializeFuture;
    std::optional<OneShot<void>> m_disposeFuture;
    bool m_isHls = false;
    bool m_disposed = false;
};

// A controller for a video the current account may play: an account
// controller for a scoped content-media URI, a plain network controller for
// trusted public media. StateError "Content media account scope is
// missing" for a scoped URI without a state, "Untrusted video URL" for any
// other URI, "Video player unavailable" without players.
[[nodiscard]] std::unique_ptr<VideoController> createAppVideoController(const QUrl& uri, const AppVideoRequest& request);

// True for a plain controller; for an account controller while it is
// still valid. Asked before a running player changes surface.
[[nodiscard]] bool isAppVideoControllerCurrent(const VideoController* controller);

// An account controller stops its reads first; then the queue forgets the
// preparation.
void cancelPreviewVideoPreparation(PreviewVideoQueue& queue, VideoController* controller);

// Whether the playback source names an HLS master.
[[nodiscard]] bool isHlsPlaybackSource(const QUrl& source);

} // namespace vesk
