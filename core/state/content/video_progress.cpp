#include "core/api/tolvane_api.h"
#include "core/state/content/content_part.h"
#include "core/state/content/content_query.h"
#include "core/state/host/account_call.h"
#include "core/state/host/state_host.h"

#include <algorithm>

namespace vesk {

QCoro::Task<void> ContentPart::saveVideoProgress(QString videoId, qint64 durationMs, qint64 positionMs,
                                                 qint64 watchedMs)
{
    const QString id = videoId.trimmed();
    if (id.isEmpty() || !m_host.isAuthenticated()) {
        co_return;
    }
    m_videoProgressPending.insert(
        id, VideoProgress{std::max<qint64>(positionMs, 0), std::max<qint64>(durationMs, 0), std::max<qint64>(watchedMs, 0)});
    // A loop already running for this video sends the newest values next.
    auto loop = [this, id] { return sendVideoProgress(id); };
    QCoro::Task<void> running = m_videoProgressFlights.run(id, loop);
    co_await std::move(running);
}

QCoro::Task<void> ContentPart::sendVideoProgress(QString videoId)
{
    const std::optional<QString> path = segmentPath(QStringLiteral("/video/"), videoId, QStringLiteral("progress/"));
    if (!path) {
        m_videoProgressPending.remove(videoId);
        co_return;
    }
    const AccountScope scope(m_host, this, m_host.captureAccountBoundary());
    QPointer<ContentPart> self(this);
    while (self && self->m_videoProgressPending.contains(videoId)) {
        const VideoProgress values = self->m_videoProgressPending.take(videoId);
        const JsonObject body{{QStringLiteral("progress_ms"), values.positionMs},
                              {QStringLiteral("duration_ms"), values.durationMs},
                              {QStringLiteral("watch_ms"), values.watchedMs}};
        auto send = [&path, &body](TolvaneApi& api) { return api.postJson(*path, body); };
        QCoro::Task<AccountAnswer<JsonObject>> request = accountCall<JsonObject>(scope, send);
        const AccountAnswer<JsonObject> answer = co_await std::move(request);
        // Service errors are swallowed; another account stops the loop.
        if (answer.isStale()) {
            if (self) {
                self->m_videoProgressPending.remove(videoId);
            }
            co_return;
        }
    }
}

} // namespace vesk
