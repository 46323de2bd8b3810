#pragma once

#include "shared/navigation/ui_host.h"
#include "shared/snack/app_snack_bars.h"

#include <QJSValue>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QAbstractItemModel;

namespace vesk {

class RouteListModel;
class UiServices;

// The navigator: a stack of pages with sheets and dialogs over them, drawn
// by TolvaneNavigatorView. A closed route stays in the model until the
// view reports the end of its closing transition; only then does its
// result arrive. Without a view (or with animations off) that happens at
// once.
class TolvaneNavigator : public QObject, public QQmlParserStatus, public UiHost {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QUrl initialUrl READ initialUrl WRITE setInitialUrl NOTIFY initialUrlChanged)
    Q_PROPERTY(QVariantMap initialProperties READ initialProperties WRITE setInitialProperties NOTIFY initialUrlChanged)
    Q_PROPERTY(QAbstractItemModel* routes READ routes CONSTANT)
    Q_PROPERTY(vesk::AppSnackBars* snackBars READ snackBars CONSTANT)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
    Q_PROPERTY(bool canPop READ canPop NOTIFY stackChanged)
    Q_PROPERTY(qlonglong currentRouteId READ currentRouteId NOTIFY stackChanged)
    Q_PROPERTY(bool viewAttached READ viewAttached WRITE setViewAttached NOTIFY viewAttachedChanged)

public:
    explicit TolvaneNavigator(QObject* parent = nullptr);
    ~TolvaneNavigator() override;

    // Timers and error wording of the snack bars; QML-made navigators take
    // their engine's.
    void setServices(UiServices* services);

    RouteId push(RouteRequest request) override;
    RouteId replace(RouteRequest request, QVariant replacedResult = {}) override;
    void popToFirst() override;
    bool maybePop(QVariant result = {}) override;
    bool pop(RouteId route, QVariant result = {}) override;
    [[nodiscard]] bool canPop() const override;
    [[nodiscard]] bool isCurrent(RouteId route) const override;
    [[nodiscard]] bool isOpen(RouteId route) const override;
    [[nodiscard]] QCoro::Task<QVariant> whenClosed(RouteId route) override;
    void setPopGuard(RouteId route, PopGuard guard) override;
    [[nodiscard]] AppSnackBars* snackBars() override { return m_snackBars; }

    // For QML: push a page, sheet or dialog; its result comes with routeClosed.
    Q_INVOKABLE qlonglong pushPage(const QUrl& url, const QVariantMap& properties = {});
    Q_INVOKABLE qlonglong showSheet(const QUrl& url, const QVariantMap& properties = {},
                                    const QVariantMap& options = {});
    Q_INVOKABLE qlonglong showDialog(const QUrl& url, const QVariantMap& properties = {},
                                     const QVariantMap& options = {});
    // Back, the barrier and Escape: the current route's newest back entry
    // when it has one (the entry is removed and told), else maybePop.
    Q_INVOKABLE bool back();
    // A step of "back" inside the current route (a full-screen view over
    // it): the system back closes it before the route. Entries of a route
    // that closes are dropped untold.
    RouteId addBackEntry(std::function<void()> onBack);
    Q_INVOKABLE qlonglong addBackEntry(const QJSValue& onBack);
    Q_INVOKABLE void removeBackEntry(qlonglong entry);
    [[nodiscard]] int backEntryCount() const { return int(m_backEntries.size()); }
    Q_INVOKABLE bool close(qlonglong route, const QVariant& result = {});
    Q_INVOKABLE bool routeIsCurrent(qlonglong route) const { return isCurrent(static_cast<RouteId>(route)); }
    // From the view.
    Q_INVOKABLE void enterFinished(qlonglong route);
    Q_INVOKABLE void exitFinished(qlonglong route);

    [[nodiscard]] QUrl initialUrl() const { return m_initialUrl; }
    void setInitialUrl(const QUrl& url);
    [[nodiscard]] QVariantMap initialProperties() const { return m_initialProperties; }
    void setInitialProperties(const QVariantMap& properties);
    [[nodiscard]] QAbstractItemModel* routes() const;
    [[nodiscard]] int depth() const;
    [[nodiscard]] qlonglong currentRouteId() const;
    [[nodiscard]] bool viewAttached() const { return m_viewAttached; }
    void setViewAttached(bool attached);

    void classBegin() override;
    void componentComplete() override;

Q_SIGNALS:
    void stackChanged();
    void initialUrlChanged();
    void viewAttachedChanged();
    // A route's result, after its closing transition.
    void routeClosed(qlonglong route, const QVariant& result);

private:
    void beginExit(RouteId route, QVariant result);
    void finishExit(RouteId route);

    struct BackEntry {
        RouteId id;
        RouteId route;
        std::function<void()> onBack;
    };

    RouteListModel* m_routes;
    QList<BackEntry> m_backEntries;
    AppSnackBars* m_snackBars;
    QUrl m_initialUrl;
    QVariantMap m_initialProperties;
    RouteId m_nextId = 1;
    bool m_viewAttached = false;
    bool m_completed = true;
};

// A route request from QML's options map ("dismissible", "draggable",
// "height", "heightFraction", "scrollControlled", "useSafeArea", "name").
[[nodiscard]] RouteRequest routeRequestFrom(RouteKind kind, const QUrl& url, const QVariantMap& properties,
                                            const QVariantMap& options);

} // namespace vesk
