#pragma once

#include "engine/plugin_component.h"
#include "engine/vesk_engine_export.h"
#include "engine/video_player_backend.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace vesk {

// Why a file stopped, as libmpv reports it.
enum class MpvEndReason : quint8 { Eof, Stop, Quit, Error, Redirect, Unknown };

// How one player is made. Network sources are confined to HTTP(S) so a
// remote playlist cannot make the player open local files.
struct MpvPlayerOptions {
    bool networkSource = true;
    QMap<QString, QString> httpHeaders{};
};

// One libmpv player: options fixed at creation, observed properties and
// commands, all on the event-loop thread. Events are drained there from
// libmpv's wakeup, so signals arrive on that loop.
class VESK_ENGINE_EXPORT MpvPlayer : public QObject {
    Q_OBJECT

public:
    MpvPlayer();
    ~MpvPlayer() override;

    // A failure carries libmpv's own error text as its message.
    [[nodiscard]] virtual VideoOutcome setProperty(const QString& name, const QVariant& value) = 0;
    // Strings, flags, integers, doubles and nodes as QVariant; invalid when unavailable.
    [[nodiscard]] virtual QVariant property(const QString& name) const = 0;
    [[nodiscard]] virtual VideoOutcome command(const QStringList& arguments) = 0;
    // Changes arrive as propertyChanged (the first with the current value).
    virtual void observe(const QString& name) = 0;
    // The pictures of this player (one renderer per player, made on demand).
    [[nodiscard]] virtual std::shared_ptr<VideoFrameSource> frames() = 0;
    // Ends the player: no signal after this; the core goes on a worker.
    virtual void dispose() = 0;

Q_SIGNALS:
    void propertyChanged(const QString& name, const QVariant& value);
    void fileLoaded();
    void fileEnded(vesk::MpvEndReason reason, const QString& error);
    void logMessage(const QString& level, const QString& prefix, const QString& text);
};

// The libmpv libraries the program registers under plugin_keys::kMpvLibraries.
class VESK_ENGINE_EXPORT MpvLibrariesComponent : public PluginComponent {
public:
    using PluginComponent::PluginComponent;
    ~MpvLibrariesComponent() override;
    // Null when libmpv refuses to start.
    [[nodiscard]] virtual std::unique_ptr<MpvPlayer> createPlayer(const MpvPlayerOptions& options) = 0;
};

// The video output registered under plugin_keys::kMpvVideoOutput: the view
// of a libmpv player, drawn by the surfaces through its frames.
class VESK_ENGINE_EXPORT MpvVideoOutputComponent : public PluginComponent {
public:
    using PluginComponent::PluginComponent;
    ~MpvVideoOutputComponent() override;
    [[nodiscard]] virtual VideoView viewOf(MpvPlayer& player) = 0;
};

} // namespace vesk
