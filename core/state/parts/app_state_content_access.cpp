#include "core/state/parts/app_state_content_access.h"

#include "core/state/app_state_clip_lists.h"
#include "core/state/app_state_content.h"
#include "core/state/host/list_filter.h"

namespace vesk {

AppStateContentAccess::AppStateContentAccess(AppStateContent& content) : m_content(content) {}

QList<ShortItem> AppStateContentAccess::clipFeed() const
{
    return m_content.clipLists().shorts;
}

QList<ShortItem> AppStateContentAccess::profileClips() const
{
    return m_content.clipLists().profileShorts;
}

QList<ShortItem> AppStateContentAccess::catalogClips() const
{
    return m_content.clipLists().catalogShorts;
}

QList<ShortItem> AppStateContentAccess::cachedClips() const
{
    return m_content.clipLists().knownShorts.values();
}

QSet<QString> AppStateContentAccess::removedClipIds() const
{
    return m_content.clipLists().deletedShortIds;
}

QSet<QString> AppStateContentAccess::removedClipPublicationKeys() const
{
    return m_content.clipLists().deletedShortPublicationKeys;
}

void AppStateContentAccess::filterClips(const std::function<bool(const ShortItem&)>& keep)
{
    AppStateClipLists& lists = m_content.clipLists();
    lists.shorts = keptItems(lists.shorts, keep);
    lists.profileShorts = keptItems(lists.profileShorts, keep);
    lists.catalogShorts = keptItems(lists.catalogShorts, keep);
}

QCoro::Task<void> AppStateContentAccess::loadProfileContent()
{
    return m_content.loadProfileContent();
}

QCoro::Task<void> AppStateContentAccess::loadFeed()
{
    return m_content.loadFeed();
}

QCoro::Task<void> AppStateContentAccess::loadStories()
{
    return m_content.loadStories();
}

QCoro::Task<void> AppStateContentAccess::loadShorts()
{
    // Without its optional wait for vesk data.
    OneShot<void> ready;
    ready.complete();
    return m_content.loadShorts(ready);
}

QCoro::Task<void> AppStateContentAccess::loadHomeCompanionClips()
{
    return m_content.loadHomeCompanionClips();
}

QCoro::Task<void> AppStateContentAccess::loadCatalogRecommendations(bool reportFailures)
{
    return m_content.loadCatalogRecommendations(reportFailures);
}

void AppStateContentAccess::applyReportedContentVisibility()
{
    m_content.applyReportedContentVisibility();
}

} // namespace vesk
