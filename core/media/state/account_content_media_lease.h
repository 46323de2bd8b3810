#pragma once

#include "core/media/playback/content_media_lease.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace vesk {

class AppState;

// The lease screens and controllers use: made from the state for the
// account signed in now, it closes itself (and calls onInvalidated once) at
// the first state notification that finds that account gone. Scoped feed
// images come from the state's feed-image store; manifest lookups for one
// video are shared by every lease of the state while they run, and a lookup
// is cancelled only when its last waiter leaves before the answer.
class AccountContentMediaLease final : public ContentMediaLease {
public:
    struct AccountOptions {
        bool coalescePlaybackLookups = true;
        Predicate foregroundPlayback{};
        std::function<void()> onInvalidated{};
    };

    // `state` must be alive now; the lease copes with it going later.
    AccountContentMediaLease(AppState& state, AccountOptions options);
    explicit AccountContentMediaLease(AppState& state);
    // Stops listening; owners close what they opened.
    ~AccountContentMediaLease() override;

    [[nodiscard]] QCoro::Task<QUrl> playbackSource(QUrl uri) override;
    [[nodiscard]] QCoro::Task<QByteArray> imageBytes(QUrl uri) override;
    void close() override;

    [[nodiscard]] int playbackJoinCount() const;

private:
    struct Joins;

    void followState();
    void stopListening();

    QPointer<AppState> m_state;
    bool m_coalesce;
    std::function<void()> m_onInvalidated;
    std::shared_ptr<Joins> m_joins;
    QMetaObject::Connection m_listener;
    bool m_listenerRemoved = false;
};

} // namespace vesk
