#pragma once

// The shared state of one lease; private to the lease's sources.

#include "core/media/media_playback_priority.h"
#include "core/media/playback/content_media_lease.h"
#include "core/util/async/one_shot.h"

#include <map>

namespace vesk {

class StateError;

[[nodiscard]] StateError mediaAccountChanged();

struct ContentMediaLease::State {
    struct OpenResponse {
        Response response;
        MediaPlaybackPriority::Release releaseRead;
    };

    State(ContentMediaLeaseServices s, Options o) : services(std::move(s)), options(std::move(o)) {}

    [[nodiscard]] bool isCurrent() const;
    [[nodiscard]] quint64 addCloseHook(std::function<void()> hook);
    void releaseResponse(const Response& response);

    static QCoro::Task<Response> open(std::shared_ptr<State> state, QUrl uri, OpenOptions options);
    static QCoro::Task<ScopedImageRepresentation> readImage(std::shared_ptr<State> state, QUrl uri,
                                                            Predicate isForeground, std::optional<QString> validator);
    static QCoro::Task<void> settleImage(std::shared_ptr<State> state, OneShot<ScopedImageRepresentation> result,
                                         QUrl uri, std::optional<QString> validator, CancelReady registerCancel,
                                         std::function<void()> progress);
    static QCoro::Task<ScopedImageRepresentation> readImageBody(std::shared_ptr<State> state, QUrl uri,
                                                                std::optional<QString> validator,
                                                                CancelReady registerCancel,
                                                                std::function<void()> progress);

    ContentMediaLeaseServices services;
    Options options;
    bool closed = false;
    quint64 nextId = 0;
    // Keyed by the response object, which the owner holds.
    std::map<const ContentMediaResponse*, OpenResponse> openResponses;
    std::map<quint64, std::function<void()>> pendingCancels;
    std::map<quint64, std::function<void()>> closeHooks;
};

} // namespace vesk
