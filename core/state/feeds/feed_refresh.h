#pragma once

#include "core/state/app_account_boundary.h"
#include "core/util/async/one_shot.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class ChatAccess;
class ContentAccess;
class StateHost;
class VeskAccess;

// Pull-to-refresh of the feed surfaces ("home", "catalog", "shorts:<mode>"):
// one refresh per surface and account, the surface's loads run together
// under one 15-second limit, the outcome goes to the state's error text.
// The futures complete normally when loads fail.
class FeedRefresh : public QObject {
public:
    using SurfaceLoader = std::function<QCoro::Task<void>(AppAccountBoundary)>;

    static constexpr qint64 kTimeLimitMicros = 15'000'000;

    FeedRefresh(StateHost& host, ContentAccess& content, ChatAccess& chat, VeskAccess& vesks, QObject* parent = nullptr);
    ~FeedRefresh() override;

    // The shared driver: joins the running refresh of the key for the same
    // account, else starts one on the next turn of the event loop (so a
    // second call made right after the first shares it).
    [[nodiscard]] QCoro::Task<void> refreshFeedSurface(QString surfaceKey, SurfaceLoader loader);
    [[nodiscard]] QCoro::Task<void> refreshHomeFeed();
    [[nodiscard]] QCoro::Task<void> refreshCatalogFeed();
    [[nodiscard]] QCoro::Task<void> refreshShortFeed();
    // The live streams alone, outside the keyed refreshes; failures pass on.
    [[nodiscard]] QCoro::Task<void> refreshLiveCatalog();

    [[nodiscard]] bool catalogFeedLoading() const;
    [[nodiscard]] bool shortFeedLoading() const;
    [[nodiscard]] bool catalogHasMore() const;
    [[nodiscard]] bool catalogHasMoreClips() const;
    [[nodiscard]] bool hasSurfaceRefresh(const QString& surfaceKey) const { return m_refreshes.contains(surfaceKey); }

private:
    struct SurfaceRefresh {
        AppAccountBoundary boundary;
        std::shared_ptr<OneShot<void>> done;
    };

    [[nodiscard]] QCoro::Task<void> runSurface(QString surfaceKey, SurfaceLoader loader, AppAccountBoundary boundary,
                                               std::shared_ptr<OneShot<void>> done);
    [[nodiscard]] QCoro::Task<void> handleFailure(AppAccountBoundary boundary, std::exception_ptr failure);
    [[nodiscard]] QCoro::Task<void> loadHome(AppAccountBoundary boundary);
    [[nodiscard]] QCoro::Task<void> loadCatalog(AppAccountBoundary boundary);
    [[nodiscard]] QCoro::Task<void> loadVesksThenRecents(AppAccountBoundary boundary);
    [[nodiscard]] QCoro::Task<void> loadShortFeed(AppAccountBoundary boundary, QString mode);

    StateHost& m_host;
    ContentAccess& m_content;
    ChatAccess& m_chat;
    VeskAccess& m_vesks;
    QHash<QString, SurfaceRefresh> m_refreshes;
};

} // namespace vesk
