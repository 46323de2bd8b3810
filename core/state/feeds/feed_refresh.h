#pragma once

#include "core/state/app_account_boundary.h"
#include "core/util/async/keyed_flights.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace vesk {

class AppStateChat;
class AppStateContent;
class StateHost;
class AppStateVesks;

// Pull-to-refresh of the feed surfaces ("home", "catalog", "shorts:<mode>"):
// one refresh per surface and account, the surface's loads run together
// under one 15-second limit, the outcome goes to the state's error text.
// The futures complete normally when loads fail.
class FeedRefresh : public QObject {
public:
    using SurfaceLoader = std::function<QCoro::Task<void>(AppAccountBoundary)>;

    static constexpr qint64 kTimeLimitMicros = 15'000'000;

    FeedRefresh(StateHost& host, AppStateContent& content, AppStateChat& chat, AppStateVesks& vesks, QObject* parent = nullptr);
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
    [[nodiscard]] bool hasSurfaceRefresh(const QString& surfaceKey) const { return m_flights.contains(surfaceKey); }

private:
    // The account a running surface refresh works for, and which one it is.
    struct SurfaceRefresh {
        AppAccountBoundary boundary;
        quint64 serial = 0;
    };

    [[nodiscard]] QCoro::Task<void> runSurface(QString surfaceKey, SurfaceLoader loader, AppAccountBoundary boundary,
                                               quint64 serial);
    [[nodiscard]] QCoro::Task<void> handleFailure(AppAccountBoundary boundary, std::exception_ptr failure);
    [[nodiscard]] QCoro::Task<void> loadHome(AppAccountBoundary boundary);
    [[nodiscard]] QCoro::Task<void> loadCatalog(AppAccountBoundary boundary);
    [[nodiscard]] QCoro::Task<void> loadVesksThenRecents(AppAccountBoundary boundary);
    [[nodiscard]] QCoro::Task<void> loadShortFeed(AppAccountBoundary boundary, QString mode);

    StateHost& m_host;
    AppStateContent& m_content;
    AppStateChat& m_chat;
    AppStateVesks& m_vesks;
    KeyedFlights<void> m_flights;
    QHash<QString, SurfaceRefresh> m_refreshes;
    quint64 m_nextSerial = 0;
};

} // namespace vesk
