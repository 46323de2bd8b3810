#include "shared/gallery/app_media_gallery_page_state.h"

#include <algorithm>
#include <optional>

namespace vesk {

namespace {

// A caller's answer for one page: true, false, or nothing.
std::optional<bool> answerAt(const QVariantList& answers, int page)
{
    if (page < 0 || page >= answers.size())
        return std::nullopt;
    const QVariant& value = answers.at(page);
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

} // namespace

AppMediaGalleryPageState::AppMediaGalleryPageState(QObject* parent) : QObject(parent)
{
    connect(this, &AppMediaGalleryPageState::pagesChanged, this, &AppMediaGalleryPageState::stateChanged);
    connect(this, &AppMediaGalleryPageState::currentChanged, this, &AppMediaGalleryPageState::stateChanged);
    connect(this, &AppMediaGalleryPageState::revealedChanged, this, &AppMediaGalleryPageState::stateChanged);
}

void AppMediaGalleryPageState::setUrls(const QStringList& urls)
{
    if (m_urls == urls)
        return;
    m_urls = urls;
    m_revealed.clear();
    ++m_revision;
    Q_EMIT pagesChanged();
    Q_EMIT revealedChanged();
    // The list may come after the first page: until the user turns one,
    // the first page is the initial one.
    moveTo(m_turned ? m_currentIndex : m_initialIndex);
    Q_EMIT currentChanged();
}

void AppMediaGalleryPageState::setVideoAt(const QVariantList& flags)
{
    if (m_videoAt != flags) {
        m_videoAt = flags;
        Q_EMIT pagesChanged();
        Q_EMIT currentChanged();
    }
}

void AppMediaGalleryPageState::setMatureAt(const QVariantList& answers)
{
    if (m_matureAt != answers) {
        m_matureAt = answers;
        Q_EMIT pagesChanged();
    }
}

void AppMediaGalleryPageState::setSaveAllowedAt(const QVariantList& answers)
{
    if (m_saveAllowedAt != answers) {
        m_saveAllowedAt = answers;
        Q_EMIT pagesChanged();
    }
}

void AppMediaGalleryPageState::setMatureContent(bool mature)
{
    if (m_matureContent != mature) {
        m_matureContent = mature;
        Q_EMIT pagesChanged();
    }
}

void AppMediaGalleryPageState::setAllowSave(bool allow)
{
    if (m_allowSave != allow) {
        m_allowSave = allow;
        Q_EMIT pagesChanged();
    }
}

void AppMediaGalleryPageState::setHasMenuActions(bool has)
{
    if (m_hasMenuActions != has) {
        m_hasMenuActions = has;
        Q_EMIT pagesChanged();
    }
}

void AppMediaGalleryPageState::setInitialIndex(int index)
{
    if (m_initialIndex == index)
        return;
    m_initialIndex = index;
    Q_EMIT pagesChanged();
    if (!m_turned)
        moveTo(index);
}

void AppMediaGalleryPageState::setCurrentIndex(int index)
{
    m_turned = true;
    moveTo(index);
}

void AppMediaGalleryPageState::moveTo(int index)
{
    const int clamped = m_urls.isEmpty() ? 0 : std::clamp(index, 0, count() - 1);
    if (clamped == m_currentIndex)
        return;
    m_currentIndex = clamped;
    Q_EMIT currentChanged();
    setHudVisible(true);
    setPagingLocked(false);
}

void AppMediaGalleryPageState::setHudVisible(bool visible)
{
    if (m_hudVisible != visible) {
        m_hudVisible = visible;
        Q_EMIT hudVisibleChanged();
    }
}

void AppMediaGalleryPageState::setPagingLocked(bool locked)
{
    if (m_pagingLocked != locked) {
        m_pagingLocked = locked;
        Q_EMIT pagingLockedChanged();
    }
}

QString AppMediaGalleryPageState::counterText() const
{
    if (count() < 2)
        return {};
    return QStringLiteral("%1 из %2").arg(m_currentIndex + 1).arg(count());
}

bool AppMediaGalleryPageState::isVideo(int page) const
{
    return answerAt(m_videoAt, page).value_or(false);
}

bool AppMediaGalleryPageState::isMature(int page) const
{
    return answerAt(m_matureAt, page).value_or(m_matureContent);
}

bool AppMediaGalleryPageState::isHeldBack(int page) const
{
    return page != m_currentIndex && isMature(page) && !isRevealed(page);
}

bool AppMediaGalleryPageState::mayPlay(int page) const
{
    return page == m_currentIndex && (!isMature(page) || isRevealed(page));
}

bool AppMediaGalleryPageState::maySave(int page) const
{
    if (!m_allowSave || page < 0 || page >= count())
        return false;
    if (!answerAt(m_saveAllowedAt, page).value_or(true))
        return false;
    return !isMature(page) || isRevealed(page);
}

QString AppMediaGalleryPageState::pageKey(int page) const
{
    return (isVideo(page) ? QStringLiteral("app-media-gallery-video-") : QStringLiteral("app-media-gallery-item-")) +
           QString::number(page);
}

QString AppMediaGalleryPageState::contentId(int page) const
{
    return m_urls.value(page) + QLatin1Char('#') + QString::number(page);
}

void AppMediaGalleryPageState::reveal(int page)
{
    if (page < 0 || page >= count() || m_revealed.contains(page))
        return;
    m_revealed.insert(page);
    ++m_revision;
    Q_EMIT revealedChanged();
}

void AppMediaGalleryPageState::pageZoomChanged(int page, bool zoomedIn)
{
    if (page == m_currentIndex)
        setPagingLocked(zoomedIn);
}

int AppMediaGalleryPageState::keyTarget(int step, bool laidOut) const
{
    if (!laidOut || step == 0)
        return -1;
    const int target = m_currentIndex + (step < 0 ? -1 : 1);
    if (target < 0 || target >= count())
        return -1;
    return target;
}

bool AppMediaGalleryPageState::beginSave()
{
    if (m_saving || !currentMaySave())
        return false;
    m_saving = true;
    Q_EMIT savingChanged();
    return true;
}

void AppMediaGalleryPageState::finishSave()
{
    if (m_saving) {
        m_saving = false;
        Q_EMIT savingChanged();
    }
}

} // namespace vesk
