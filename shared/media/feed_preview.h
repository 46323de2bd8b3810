#pragma once

#include "core/media/playback/feed_preview_coordinator.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace vesk {

// An inline preview's registration with the feed preview coordinator,
// attached to the preview item: FeedPreview.eligible: …, and the preview
// plays while FeedPreview.owner holds and keeps its player while
// FeedPreview.shouldPrepare does. Its rectangle is the item's in the scene,
// the viewport the window, the scroll position that of the nearest
// enclosing Flickable; the route is current by the given navigator.
class FeedPreview : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("FeedPreview is attached to a preview item")
    QML_ATTACHED(FeedPreview)
    Q_PROPERTY(bool eligible READ eligible WRITE setEligible NOTIFY configured)
    Q_PROPERTY(bool playsIndependently READ playsIndependently WRITE setPlaysIndependently NOTIFY configured)
    Q_PROPERTY(bool clipCard READ clipCard WRITE setClipCard NOTIFY configured)
    Q_PROPERTY(bool canWarm READ canWarm WRITE setCanWarm NOTIFY configured)
    Q_PROPERTY(QObject* navigator READ navigator WRITE setNavigator NOTIFY configured)
    Q_PROPERTY(qlonglong route READ route WRITE setRoute NOTIFY configured)
    Q_PROPERTY(bool registered READ registered NOTIFY resynced)
    Q_PROPERTY(bool owner READ owner NOTIFY resynced)
    Q_PROPERTY(bool shouldPrepare READ shouldPrepare NOTIFY resynced)
    Q_PROPERTY(bool warmupAnchor READ warmupAnchor NOTIFY resynced)
    Q_PROPERTY(bool priorityPreparation READ priorityPreparation NOTIFY resynced)

public:
    explicit FeedPreview(QObject* parent = nullptr);
    ~FeedPreview() override;

    static FeedPreview* qmlAttachedProperties(QObject* object) { return new FeedPreview(object); }

    [[nodiscard]] bool eligible() const noexcept { return m_eligible; }
    void setEligible(bool eligible);
    [[nodiscard]] bool playsIndependently() const noexcept { return m_handle.playsIndependently; }
    void setPlaysIndependently(bool independent);
    [[nodiscard]] bool clipCard() const noexcept { return m_handle.isClipCard; }
    void setClipCard(bool clipCard);
    [[nodiscard]] bool canWarm() const noexcept { return m_canWarm; }
    void setCanWarm(bool canWarm);
    [[nodiscard]] QObject* navigator() const { return m_navigator; }
    void setNavigator(QObject* navigator);
    [[nodiscard]] qlonglong route() const noexcept { return m_route; }
    void setRoute(qlonglong route);

    [[nodiscard]] bool registered() const noexcept { return m_coordinator != nullptr; }
    [[nodiscard]] bool owner() const;
    [[nodiscard]] bool shouldPrepare() const;
    [[nodiscard]] bool warmupAnchor() const;
    [[nodiscard]] bool priorityPreparation() const;
    [[nodiscard]] const FeedPreviewHandle& handle() const noexcept { return m_handle; }

    // Asks for a pass (after the preview's own state changed).
    Q_INVOKABLE void schedule();

Q_SIGNALS:
    void configured();
    void resynced();

private:
    void changed();
    void attach();
    [[nodiscard]] std::optional<FeedScrollPosition> scrollPosition();

    QPointer<QQuickItem> m_item;
    FeedPreviewHandle m_handle;
    FeedPreviewCoordinator* m_coordinator = nullptr;
    QPointer<QObject> m_navigator;
    qlonglong m_route = 0;
    bool m_eligible = false;
    bool m_canWarm = false;
    std::optional<double> m_lastContentY;
    FeedScrollPosition::UserScroll m_lastDirection = FeedScrollPosition::UserScroll::Idle;
};

} // namespace vesk
