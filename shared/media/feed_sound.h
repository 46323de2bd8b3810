#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace vesk {

class FeedAudioSession;

// The feeds' and the chat clips' mute switches of the engine's media
// runtime, as QML reads and flips them (FeedSound.feedMuted,
// FeedSound.toggleFeed()). Both muted while no runtime is reachable.
class FeedSound : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool feedMuted READ feedMuted NOTIFY feedMutedChanged)
    Q_PROPERTY(bool chatClipsMuted READ chatClipsMuted NOTIFY chatClipsMutedChanged)

public:
    static FeedSound* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    [[nodiscard]] bool feedMuted();
    [[nodiscard]] bool chatClipsMuted();
    Q_INVOKABLE bool toggleFeed();
    Q_INVOKABLE bool toggleChatClips();

Q_SIGNALS:
    void feedMutedChanged();
    void chatClipsMutedChanged();

private:
    explicit FeedSound(QQmlEngine* engine);
    // Follows the runtime of the state the engine's scope holds now.
    void follow();

    QQmlEngine* m_engine;
    QPointer<FeedAudioSession> m_feed;
    QPointer<FeedAudioSession> m_chatClips;
};

} // namespace vesk
