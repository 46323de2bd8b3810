#pragma once

#include "engine/plugin_component.h"
#include "engine/vesk_engine_export.h"

#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace vesk {

enum class VideoSourceKind : quint8 { Network, File, Asset, ContentUri };

// What a player is created for. An empty uri counts as absent.
struct VideoDataSource {
    static constexpr QLatin1StringView kHlsHint{"hls"};

    VideoSourceKind kind = VideoSourceKind::Network;
    QString uri{};
    QString formatHint{};
    QMap<QString, QString> httpHeaders{};
};

// A platform error as it travels between the two sides: a value, since an
// exception thrown in vesk and caught in app would need type information the
// two sides do not share.
struct VideoFailure {
    QString code;
    QString message;
    friend bool operator==(const VideoFailure&, const VideoFailure&) = default;
};

// No value: the operation succeeded.
using VideoOutcome = std::optional<VideoFailure>;
template<typename T>
using VideoResult = std::variant<T, VideoFailure>;

enum class VideoEventKind : quint8 { Initialised, Completed, BufferingStarted, BufferingEnded, PlayingChanged };

struct VideoEvent {
    VideoEventKind kind = VideoEventKind::Initialised;
    qint64 durationMicros = 0; // initialised only
    QSize size{};              // initialised only; 0 × 0 for sound alone
    bool playing = false;      // playing changed only
    friend bool operator==(const VideoEvent&, const VideoEvent&) = default;
};

// The single-listener event stream of one player. Its listener connects to
// the signals and then calls listen(): what arrived before is delivered at
// that moment, in order, and later items as they come. A stream ends once
// (closed, or failed at once); nothing arrives after that.
class VESK_ENGINE_EXPORT VideoEventStream : public QObject {
    Q_OBJECT

public:
    VideoEventStream();
    ~VideoEventStream() override;
    [[nodiscard]] static std::shared_ptr<VideoEventStream> failedAtOnce(VideoFailure failure);

    void add(const VideoEvent& event);
    // An error event; the stream stays open.
    void addError(const VideoFailure& failure);
    void close();
    void listen();

    [[nodiscard]] bool isClosed() const noexcept { return m_closed; }
    [[nodiscard]] bool isListened() const noexcept { return m_listened; }
    [[nodiscard]] const std::optional<VideoFailure>& finalFailure() const noexcept { return m_finalFailure; }

Q_SIGNALS:
    void eventArrived(const vesk::VideoEvent& event);
    void errorArrived(const vesk::VideoFailure& failure);
    void ended();

private:
    void deliver(const std::variant<VideoEvent, VideoFailure, std::monostate>& item);

    bool m_closed = false;
    bool m_listened = false;
    std::optional<VideoFailure> m_finalFailure;
    // Held until the listener comes; monostate marks the end.
    std::vector<std::variant<VideoEvent, VideoFailure, std::monostate>> m_pending;
};

// The pictures of one player for whoever draws them. Rendering calls come on
// a render thread with an OpenGL context current; the update callback may be
// called from any thread and only says "a new frame is ready".
class VESK_ENGINE_EXPORT VideoFrameSource {
public:
    using ProcAddress = void* (*)(void* context, const char* name);

    VideoFrameSource() = default;
    VideoFrameSource(const VideoFrameSource&) = delete;
    VideoFrameSource& operator=(const VideoFrameSource&) = delete;
    virtual ~VideoFrameSource();

    // A surface starts drawing; the returned token stops its update calls.
    [[nodiscard]] virtual int attach(std::function<void()> frameReady) = 0;
    // Render thread, context current: draws the current frame into the
    // framebuffer object, flipped for OpenGL. False when nothing was drawn.
    virtual bool render(ProcAddress procAddress, void* procContext, int framebuffer, QSize size) = 0;
    // Render thread, context current: the surface is gone. The last one
    // frees the renderer while its context is current.
    virtual void detach(int token) = 0;
    [[nodiscard]] virtual QSize videoSize() const = 0;
};

// What a surface draws for a player id: no frames is the empty 0 × 0 box.
struct VideoView {
    std::shared_ptr<VideoFrameSource> frames{};
    [[nodiscard]] bool isEmpty() const noexcept { return !frames; }
};

// The replaceable video player backend every controller plays through.
// Everything runs on the event-loop thread; unknown ids do nothing, give a
// zero position, an empty view and a stream that fails at once.
class VESK_ENGINE_EXPORT VideoPlayerBackend {
public:
    VideoPlayerBackend() = default;
    VideoPlayerBackend(const VideoPlayerBackend&) = delete;
    VideoPlayerBackend& operator=(const VideoPlayerBackend&) = delete;
    virtual ~VideoPlayerBackend();

    [[nodiscard]] virtual QCoro::Task<VideoOutcome> init() = 0;
    // No id: the backend made no player (the router then uses up no id).
    [[nodiscard]] virtual QCoro::Task<VideoResult<std::optional<int>>> create(VideoDataSource source) = 0;
    [[nodiscard]] virtual QCoro::Task<VideoOutcome> play(int id) = 0;
    [[nodiscard]] virtual QCoro::Task<VideoOutcome> pause(int id) = 0;
    [[nodiscard]] virtual QCoro::Task<VideoOutcome> seek(int id, qint64 positionMicros) = 0;
    [[nodiscard]] virtual QCoro::Task<VideoOutcome> setVolume(int id, double volume) = 0;
    [[nodiscard]] virtual QCoro::Task<VideoOutcome> setSpeed(int id, double speed) = 0;
    [[nodiscard]] virtual QCoro::Task<VideoOutcome> setLooping(int id, bool looping) = 0;
    [[nodiscard]] virtual QCoro::Task<VideoOutcome> setMixWithOthers(bool mix) = 0;
    [[nodiscard]] virtual QCoro::Task<VideoResult<qint64>> position(int id) = 0;
    [[nodiscard]] virtual QCoro::Task<void> dispose(int id) = 0;
    [[nodiscard]] virtual std::shared_ptr<VideoEventStream> events(int id) = 0;
    [[nodiscard]] virtual VideoView view(int id) = 0;
};

// The system player the program registers under plugin_keys::kSystemVideoPlayer.
class VESK_ENGINE_EXPORT SystemVideoPlayerComponent : public PluginComponent {
public:
    using PluginComponent::PluginComponent;
    ~SystemVideoPlayerComponent() override;
    [[nodiscard]] virtual VideoPlayerBackend& backend() = 0;
};

} // namespace vesk

Q_DECLARE_METATYPE(vesk::VideoEvent)
Q_DECLARE_METATYPE(vesk::VideoFailure)
