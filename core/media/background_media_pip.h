#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QVariant>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vesk {

class BinaryMessenger;
class MethodChannel;

// Picture-in-picture and background media controls over the platform's
// "tolvane/background_media" channel, and the handlers of the actions that
// come back. The desktop host serves no handler, so every call fails as not
// implemented and gives the neutral result (false, none, no effect): screens
// go on playing in their own window. Answers of any other shape are neutral
// too. Handlers are kept in insertion order; an action goes to the most
// recently registered owner.
class BackgroundMediaPip {
public:
    // The action ("play", "pause", "toggle", "close", …) and the platform's
    // playing flag.
    using ActionHandler = std::function<QCoro::Task<void>(QString action, bool playing)>;

    static constexpr QLatin1StringView kChannel{"tolvane/background_media"};
    static constexpr double kDefaultAspectRatio = 16.0 / 9.0;

    // outbound: where the platform serves the channel; inbound: where its
    // actions arrive (the outbound one when null). Both must outlive the
    // object and every call in flight; either may be null (nothing served).
    explicit BackgroundMediaPip(BinaryMessenger* outbound, BinaryMessenger* inbound = nullptr);
    ~BackgroundMediaPip();
    BackgroundMediaPip(const BackgroundMediaPip&) = delete;
    BackgroundMediaPip& operator=(const BackgroundMediaPip&) = delete;

    // Whether picture-in-picture is ready / was entered; positions in µs.
    [[nodiscard]] QCoro::Task<bool> prepare(bool playing, qint64 positionMicros, QString title, QString url,
                                            double aspectRatio) const;
    [[nodiscard]] QCoro::Task<bool> enter(qint64 positionMicros, QString title, QString url, double aspectRatio) const;
    // The position (µs) the picture-in-picture window reached, or none.
    [[nodiscard]] QCoro::Task<std::optional<qint64>> exit() const;
    [[nodiscard]] QCoro::Task<void> updatePlaybackState(bool playing, std::optional<qint64> positionMicros = {},
                                                        std::optional<qint64> durationMicros = {},
                                                        QString title = QStringLiteral("VESK")) const;

    void registerActionHandler(const void* owner, ActionHandler handler);
    void unregisterActionHandler(const void* owner);
    [[nodiscard]] bool hasActionHandler(const void* owner) const;

    // 16/9 for an infinite, undefined or non-positive ratio.
    [[nodiscard]] static double sentAspectRatio(double aspectRatio);
    // The "positionMs" of an "exitPip" answer, in µs.
    [[nodiscard]] static std::optional<qint64> exitPosition(const QVariant& answer);

private:
    void installInbound();

    BinaryMessenger* m_outbound;
    BinaryMessenger* m_inbound;
    std::vector<std::pair<const void*, ActionHandler>> m_handlers;
    std::unique_ptr<MethodChannel> m_inboundChannel;
    // Handed to incoming calls, so one that arrives after us finds nothing.
    std::shared_ptr<BackgroundMediaPip*> m_self;
};

} // namespace vesk
