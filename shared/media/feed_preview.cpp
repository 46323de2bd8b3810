#include "shared/media/feed_preview.h"

#include "core/media/cache/media_runtime.h"
#include "core/media/state/content_media_state.h"
#include "core/state/app_state.h"
#include "core/state/media_cache/app_state_media_caches.h"
#include "shared/media/feed_warmup_scope.h"
#include "shared/navigation/ui_host.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace vesk {

FeedPreview::FeedPreview(QObject* parent) : QObject(parent), m_item(qobject_cast<QQuickItem*>(parent))
{
    m_handle.isEligible = [this] { return m_eligible && m_item && m_item->isVisible(); };
    m_handle.rect = [this]() -> std::optional<QRectF> {
        if (!m_item || !m_item->window()) {
            return std::nullopt;
        }
        return m_item->mapRectToScene(QRectF(0, 0, m_item->width(), m_item->height()));
    };
    m_handle.viewport = [this] {
        QQuickWindow* window = m_item ? m_item->window() : nullptr;
        return window ? QRectF(QPointF(0, 0), window->contentItem()->size()) : QRectF();
    };
    m_handle.scrollPosition = [this] { return scrollPosition(); };
    m_handle.onChanged = [this] { Q_EMIT resynced(); };
    m_handle.group = [this] { return FeedWarmupScope::groupOf(m_item); };
    m_handle.canWarm = [this] { return m_canWarm; };
    m_handle.isRouteCurrent = [this] {
        auto* host = dynamic_cast<UiHost*>(m_navigator.data());
        return !host || m_route == 0 || host->isCurrent(RouteId(m_route));
    };
}

FeedPreview::~FeedPreview()
{
    if (m_coordinator) {
        m_coordinator->unregisterHandle(&m_handle);
    }
}

void FeedPreview::attach()
{
    if (m_coordinator) {
        return;
    }
    AppState* state = contentMediaState(m_item);
    MediaRuntime* media = state ? state->mediaCaches().mediaRuntime() : nullptr;
    FeedPreviewCoordinator* coordinator = media ? &media->feedPreviews() : nullptr;
    if (!coordinator) {
        return;
    }
    m_coordinator = coordinator;
    m_coordinator->registerHandle(&m_handle);
    Q_EMIT resynced();
}

void FeedPreview::changed()
{
    Q_EMIT configured();
    attach();
    schedule();
}

void FeedPreview::schedule()
{
    if (m_coordinator) {
        m_coordinator->schedule();
    }
}

void FeedPreview::setEligible(bool eligible)
{
    if (m_eligible != eligible) {
        m_eligible = eligible;
        changed();
    }
}

void FeedPreview::setPlaysIndependently(bool independent)
{
    if (m_handle.playsIndependently != independent) {
        m_handle.playsIndependently = independent;
        changed();
    }
}

void FeedPreview::setClipCard(bool clipCard)
{
    if (m_handle.isClipCard != clipCard) {
        m_handle.isClipCard = clipCard;
        changed();
    }
}

void FeedPreview::setCanWarm(bool canWarm)
{
    if (m_canWarm != canWarm) {
        m_canWarm = canWarm;
        changed();
    }
}

void FeedPreview::setNavigator(QObject* navigator)
{
    if (m_navigator != navigator) {
        m_navigator = navigator;
        changed();
    }
}

void FeedPreview::setRoute(qlonglong route)
{
    if (m_route != route) {
        m_route = route;
        changed();
    }
}

bool FeedPreview::owner() const
{
    return m_coordinator && m_coordinator->isOwner(&m_handle);
}

bool FeedPreview::shouldPrepare() const
{
    return m_coordinator && m_coordinator->shouldPrepare(&m_handle);
}

bool FeedPreview::warmupAnchor() const
{
    return m_coordinator && m_coordinator->isWarmupAnchor(&m_handle);
}

bool FeedPreview::priorityPreparation() const
{
    return m_coordinator && m_coordinator->isPriorityPreparation(&m_handle);
}

std::optional<FeedScrollPosition> FeedPreview::scrollPosition()
{
    QQuickItem* flickable = m_item ? m_item->parentItem() : nullptr;
    while (flickable && !flickable->inherits("QQuickFlickable")) {
        flickable = flickable->parentItem();
    }
    if (!flickable) {
        return std::nullopt;
    }
    FeedScrollPosition position;
    // ListView.BottomToTop grows upwards.
    position.axisUp = flickable->property("verticalLayoutDirection").toInt() == 1;
    const double contentY = flickable->property("contentY").toDouble();
    if (m_lastContentY && contentY != *m_lastContentY) {
        // Moving towards larger contentY goes on into the content.
        m_lastDirection = contentY > *m_lastContentY ? FeedScrollPosition::UserScroll::Reverse
                                                     : FeedScrollPosition::UserScroll::Forward;
    } else if (m_lastContentY) {
        m_lastDirection = FeedScrollPosition::UserScroll::Idle;
    }
    m_lastContentY = contentY;
    position.direction = m_lastDirection;
    return position;
}

} // namespace vesk
