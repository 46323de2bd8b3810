#include "plugins/mpv/libmpv_player.h"

#include "plugins/mpv/libmpv_frames.h"
#include "plugins/mpv/mpv_node.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>

#include <mpv/client.h>

#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcMpv, "vesk.mpv")

namespace vesk {
namespace {

bool setOption(mpv_handle* handle, const char* name, const QString& value)
{
    const QByteArray text = value.toUtf8();
    const int status = mpv_set_option_string(handle, name, text.constData());
    if (status < 0) {
        qCWarning(lcMpv) << "libmpv refused the option" << name << mpv_error_string(status);
        return false;
    }
    return true;
}

VideoFailure failureOf(int status)
{
    return {QStringLiteral("mpv_error"), QString::fromUtf8(mpv_error_string(status))};
}

MpvEndReason endReason(mpv_end_file_reason reason)
{
    switch (reason) {
    case MPV_END_FILE_REASON_EOF: return MpvEndReason::Eof;
    case MPV_END_FILE_REASON_STOP: return MpvEndReason::Stop;
    case MPV_END_FILE_REASON_QUIT: return MpvEndReason::Quit;
    case MPV_END_FILE_REASON_ERROR: return MpvEndReason::Error;
    case MPV_END_FILE_REASON_REDIRECT: return MpvEndReason::Redirect;
    }
    return MpvEndReason::Unknown;
}

} // namespace

LibMpvCore::~LibMpvCore()
{
    // Blocks until the playback thread ends; never on the event loop.
    mpv_handle* handle = m_handle;
    std::thread([handle] { mpv_terminate_destroy(handle); }).detach();
}

std::unique_ptr<LibMpvPlayer> LibMpvPlayer::create(const LinuxMpvSettings& settings, const MpvPlayerOptions& options)
{
    mpv_handle* handle = mpv_create();
    if (!handle) {
        return nullptr;
    }
    auto core = std::make_shared<LibMpvCore>(handle);
    bool ok = true;
    const auto set = [&](const char* name, const QString& value) { ok = setOption(handle, name, value) && ok; };
    set("config", QStringLiteral("no"));
    set("load-scripts", QStringLiteral("no"));
    set("ytdl", QStringLiteral("no"));
    set("osc", QStringLiteral("no"));
    set("input-default-bindings", QStringLiteral("no"));
    set("input-vo-keyboard", QStringLiteral("no"));
    set("terminal", QStringLiteral("no"));
    set("idle", QStringLiteral("yes"));
    // eof-reached then means the file completed.
    set("keep-open", QStringLiteral("yes"));
    set("hwdec", QStringLiteral("no"));
    set("cache-on-disk", QStringLiteral("no"));
    set("demuxer-max-bytes", QString::number(settings.demuxerMaxBytes));
    set("demuxer-max-back-bytes", QString::number(settings.demuxerMaxBytes / 4));
    // Relay URLs carry a token: nothing below warnings is logged.
    set("msg-level", QStringLiteral("all=warn"));
    set("tls-verify", QStringLiteral("yes"));
    set("tls-ca-file", settings.caFile);
    set("vo", settings.videoOutput);
    if (!settings.audioOutput.isEmpty()) {
        set("ao", settings.audioOutput);
    }
    if (options.networkSource) {
        // The relay's query form serves every rendition under one
        // "stream.m3u8" path, which the HLS demuxer's extension check refuses
        // for MP4 segments; the whitelist still keeps reads on the network.
        set("demuxer-lavf-o", QStringLiteral("protocol_whitelist=[http,https,tcp,tls],extension_picky=0"));
    }
    if (!options.httpHeaders.isEmpty()) {
        QStringList fields;
        for (auto it = options.httpHeaders.cbegin(); it != options.httpHeaders.cend(); ++it) {
            // The list separator would split a value: such a header is left out.
            if (it.key().contains(u',') || it.value().contains(u',')) {
                qCWarning(lcMpv) << "A header with a comma was left out";
                continue;
            }
            fields.append(it.key() + QStringLiteral(": ") + it.value());
        }
        set("http-header-fields", fields.join(u','));
    }
    if (!ok || mpv_initialize(handle) < 0) {
        return nullptr;
    }
    mpv_request_log_messages(handle, "warn");
    auto player = std::make_unique<LibMpvPlayer>(std::move(core));
    mpv_set_wakeup_callback(handle, &LibMpvPlayer::wakeup, player.get());
    return player;
}

LibMpvPlayer::LibMpvPlayer(std::shared_ptr<LibMpvCore> core) : m_core(std::move(core)) {}

LibMpvPlayer::~LibMpvPlayer()
{
    dispose();
}

void LibMpvPlayer::wakeup(void* self)
{
    auto* player = static_cast<LibMpvPlayer*>(self);
    if (!player->m_drainQueued.exchange(true)) {
        QMetaObject::invokeMethod(player, &LibMpvPlayer::drain, Qt::QueuedConnection);
    }
}

void LibMpvPlayer::drain()
{
    m_drainQueued = false;
    // A listener may delete the player from inside one of these signals.
    const QPointer<LibMpvPlayer> alive(this);
    while (alive && !m_disposed) {
        mpv_event* event = mpv_wait_event(m_core->handle(), 0);
        if (event->event_id == MPV_EVENT_NONE) {
            return;
        }
        switch (event->event_id) {
        case MPV_EVENT_PROPERTY_CHANGE: {
            const auto* change = static_cast<mpv_event_property*>(event->data);
            const QVariant value = change->format == MPV_FORMAT_NODE
                                       ? variantOfNode(*static_cast<mpv_node*>(change->data))
                                       : QVariant();
            Q_EMIT propertyChanged(QString::fromUtf8(change->name), value);
            break;
        }
        case MPV_EVENT_FILE_LOADED:
            Q_EMIT fileLoaded();
            break;
        case MPV_EVENT_END_FILE: {
            const auto* end = static_cast<mpv_event_end_file*>(event->data);
            const QString error = end->reason == MPV_END_FILE_REASON_ERROR ? QString::fromUtf8(mpv_error_string(end->error))
                                                                          : QString();
            Q_EMIT fileEnded(endReason(end->reason), error);
            break;
        }
        case MPV_EVENT_LOG_MESSAGE: {
            const auto* message = static_cast<mpv_event_log_message*>(event->data);
            Q_EMIT logMessage(QString::fromUtf8(message->level), QString::fromUtf8(message->prefix),
                              QString::fromUtf8(message->text).trimmed());
            break;
        }
        default:
            break;
        }
    }
}

VideoOutcome LibMpvPlayer::setProperty(const QString& name, const QVariant& value)
{
    if (m_disposed) {
        return VideoFailure{QStringLiteral("mpv_error"), QStringLiteral("The player has ended")};
    }
    MpvNodeBuilder node(value);
    const int status = mpv_set_property(m_core->handle(), name.toUtf8().constData(), MPV_FORMAT_NODE, node.node());
    if (status < 0) {
        return failureOf(status);
    }
    return std::nullopt;
}

QVariant LibMpvPlayer::property(const QString& name) const
{
    if (m_disposed) {
        return {};
    }
    mpv_node node{};
    if (mpv_get_property(m_core->handle(), name.toUtf8().constData(), MPV_FORMAT_NODE, &node) < 0) {
        return {};
    }
    QVariant value = variantOfNode(node);
    mpv_free_node_contents(&node);
    return value;
}

VideoOutcome LibMpvPlayer::command(const QStringList& arguments)
{
    if (m_disposed) {
        return VideoFailure{QStringLiteral("mpv_error"), QStringLiteral("The player has ended")};
    }
    std::vector<QByteArray> texts;
    texts.reserve(arguments.size());
    std::vector<const char*> pointers;
    for (const QString& argument : arguments) {
        texts.push_back(argument.toUtf8());
        pointers.push_back(texts.back().constData());
    }
    pointers.push_back(nullptr);
    const int status = mpv_command(m_core->handle(), pointers.data());
    if (status < 0) {
        return failureOf(status);
    }
    return std::nullopt;
}

void LibMpvPlayer::observe(const QString& name)
{
    if (!m_disposed) {
        mpv_observe_property(m_core->handle(), 0, name.toUtf8().constData(), MPV_FORMAT_NODE);
    }
}

std::shared_ptr<VideoFrameSource> LibMpvPlayer::frames()
{
    if (m_disposed) {
        return nullptr;
    }
    if (!m_frames) {
        m_frames = std::make_shared<LibMpvFrames>(m_core);
    }
    return m_frames;
}

void LibMpvPlayer::dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    // 1. No wakeup after this; 2. the render context goes with the last
    // surface, on its render thread; 3. the core ends on a worker.
    mpv_set_wakeup_callback(m_core->handle(), nullptr, nullptr);
    mpv_command_string(m_core->handle(), "stop");
    m_frames.reset();
    m_core.reset();
}

} // namespace vesk
