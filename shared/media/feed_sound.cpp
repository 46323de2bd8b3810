#include "shared/media/feed_sound.h"

#include "core/media/cache/media_runtime.h"
#include "core/media/playback/feed_preview_coordinator.h"
#include "core/state/app_state.h"
#include "core/state/app_state_scope.h"
#include "core/state/media_cache/app_state_media_caches.h"

#include <QQmlEngine>

namespace vesk {

FeedSound::FeedSound(QQmlEngine* engine) : QObject(engine), m_engine(engine)
{
    if (AppStateScope* scope = AppStateScope::forEngine(engine)) {
        connect(scope, &AppStateScope::stateChanged, this, &FeedSound::follow);
    }
    follow();
}

FeedSound* FeedSound::create(QQmlEngine* engine, QJSEngine*)
{
    auto* sound = new FeedSound(engine);
    QJSEngine::setObjectOwnership(sound, QJSEngine::CppOwnership);
    return sound;
}

void FeedSound::follow()
{
    AppStateScope* scope = AppStateScope::forEngine(m_engine);
    AppState* state = scope ? scope->state() : nullptr;
    MediaRuntime* media = state ? state->mediaCaches().mediaRuntime() : nullptr;
    FeedAudioSession* feed = media ? &media->feedAudio() : nullptr;
    FeedAudioSession* chatClips = media ? &media->chatClipsAudio() : nullptr;
    if (feed == m_feed && chatClips == m_chatClips) {
        return;
    }
    if (m_feed) {
        m_feed->disconnect(this);
    }
    if (m_chatClips) {
        m_chatClips->disconnect(this);
    }
    m_feed = feed;
    m_chatClips = chatClips;
    if (feed) {
        connect(feed, &FeedAudioSession::mutedChanged, this, &FeedSound::feedMutedChanged);
    }
    if (chatClips) {
        connect(chatClips, &FeedAudioSession::mutedChanged, this, &FeedSound::chatClipsMutedChanged);
    }
    Q_EMIT feedMutedChanged();
    Q_EMIT chatClipsMutedChanged();
}

bool FeedSound::feedMuted()
{
    return !m_feed || m_feed->muted();
}

bool FeedSound::chatClipsMuted()
{
    return !m_chatClips || m_chatClips->muted();
}

bool FeedSound::toggleFeed()
{
    return m_feed ? m_feed->toggle() : true;
}

bool FeedSound::toggleChatClips()
{
    return m_chatClips ? m_chatClips->toggle() : true;
}

} // namespace vesk
