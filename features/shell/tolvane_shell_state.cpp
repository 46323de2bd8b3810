#include "features/shell/tolvane_shell_state.h"

#include "core/state/app_state.h"
#include "core/state/chat/app_state_chat.h"
#include "core/state/content/app_state_clip_lists.h"
#include "core/state/content/app_state_content.h"
#include "core/util/async/spawn.h"

#include "shared/layout/tolvane_adaptive_metrics.h"
#include "shared/theme/tolvane_palette.h"
#include "shared/theme/tolvane_theme.h"
#include "shared/theme/tolvane_theme_data.h"

#include <QVariantMap>

#include <algorithm>

namespace vesk {

TolvaneShellState::TolvaneShellState(QObject* parent) : QObject(parent) { }

void TolvaneShellState::selectTab(int index)
{
    if (index < 0 || index >= kShellSectionCount) {
        return;
    }
    if (index == m_selected) {
        if (index == kFeedSection && m_feedScrollAttached) {
            Q_EMIT scrollFeedToStart();
        }
        if (!m_clipsOverlayVisible) {
            m_clipsOverlayVisible = true;
            Q_EMIT changed();
        }
        return;
    }
    m_selected = index;
    m_run.reset();
    m_clipsOverlayVisible = true;
    m_history.append(index);
    if (m_history.size() > kHistoryLimit) {
        m_history.removeFirst();
    }
    Q_EMIT changed();
}

void TolvaneShellState::returnToPreviousTab()
{
    if (m_history.size() > 1) {
        m_history.removeLast();
    }
    m_selected = m_history.isEmpty() ? kFeedSection : m_history.last();
    if (m_history.isEmpty()) {
        m_history.append(m_selected);
    }
    m_clipsOverlayVisible = true;
    Q_EMIT changed();
}

bool TolvaneShellState::handleShortcut(int index)
{
    if (!shortcutsEnabled()) {
        return false;
    }
    selectTab(index);
    return true;
}

bool TolvaneShellState::handleBack()
{
    if (canPop()) {
        return false;
    }
    returnToPreviousTab();
    return true;
}

bool TolvaneShellState::onNavigationScroll(int section, int depth, bool vertical, double delta, double position,
                                           double minExtent)
{
    if ((m_selected != kFeedSection && m_selected != kCatalogSection) || section != m_selected || depth != 0 ||
        !vertical || delta == 0) {
        return false;
    }
    const double run = m_run.add(delta);
    const bool current = m_compact.value(m_selected, false);
    bool compact = current;
    if (position <= minExtent + 1) {
        compact = false;
    } else if (run > kCompactAfter) {
        compact = true;
    } else if (run < kFullAfter) {
        compact = false;
    }
    if (compact != current) {
        m_compact.insert(m_selected, compact);
        Q_EMIT changed();
    }
    return false;
}

QString TolvaneShellState::navButtonLabel(int index) const
{
    if (index < 0 || index >= kShellSectionCount) {
        return {};
    }
    return shellNavButtonLabel(shellSections().at(index).label, index == kChatsSection ? m_chatBadge : 0);
}

QStringList TolvaneShellState::navButtonLabels() const
{
    QStringList labels;
    for (int i = 0; i < kShellSectionCount; ++i) {
        labels.append(navButtonLabel(i));
    }
    return labels;
}

QColor TolvaneShellState::navIconColor(bool selected) const
{
    const bool immersive = navImmersiveStyle();
    if (selected) {
        return immersive ? argb(0xFFFFFFFF) : argb(TolvaneThemeData::kAccent);
    }
    const TolvanePalette palette = TolvaneTheme::paletteFor(m_paletteDark ? Brightness::Dark : Brightness::Light);
    return immersive ? withAlpha(argb(0xFFFFFFFF), 0.78) : withAlpha(palette.ink(), 0.72);
}

void TolvaneShellState::setChatThreads(const QList<ShellChatUnread>& threads)
{
    setChatBadge(shellChatBadge(threads));
}

AppState* TolvaneShellState::appState() const
{
    return m_appState;
}

void TolvaneShellState::setAppState(AppState* state)
{
    if (m_appState == state) {
        return;
    }
    QObject::disconnect(m_stateConnection);
    m_appState = state;
    if (state) {
        m_stateConnection = connect(state, &AppState::changed, this, &TolvaneShellState::syncFromState);
    }
    syncFromState();
    Q_EMIT changed();
}

void TolvaneShellState::syncFromState()
{
    if (!m_appState) {
        return;
    }
    QList<ShellChatUnread> threads;
    for (const ChatThread& thread : m_appState->chat().inboxThreads()) {
        threads.append({.unread = static_cast<int>(std::clamp<qint64>(thread.unread(), 0, 1'000'000)),
                        .markedUnread = thread.markedUnread()});
    }
    setChatBadge(shellChatBadge(threads));
    setClipsFeedEmpty(m_appState->content().clipLists().shorts.isEmpty());
    // The guards follow every notification too.
    Q_EMIT changed();
}

ShellGuard TolvaneShellState::guard() const
{
    if (!m_appState) {
        return ShellGuard::None;
    }
    if (m_appState->loading()) {
        return ShellGuard::Loading;
    }
    const bool hasToken = !m_appState->token().value_or(QString()).isEmpty();
    if (!hasToken) {
        return m_appState->secureStorageUnavailable() ? ShellGuard::SessionUnreadable : ShellGuard::SignedOut;
    }
    return ShellGuard::None;
}

QString TolvaneShellState::guardName() const
{
    switch (guard()) {
    case ShellGuard::None: return {};
    case ShellGuard::Loading: return QStringLiteral("loading");
    case ShellGuard::SessionUnreadable: return QStringLiteral("session-unreadable");
    case ShellGuard::SignedOut: return QStringLiteral("signed-out");
    }
    return {};
}

void TolvaneShellState::retrySecureSession()
{
    if (m_appState) {
        spawn(m_appState->asyncRuntime(), m_appState->recoverSecureSessionAfterUnlock());
    }
}

void TolvaneShellState::setClipsOverlayVisible(bool visible)
{
    if (m_clipsOverlayVisible != visible) {
        m_clipsOverlayVisible = visible;
        Q_EMIT changed();
    }
}

void TolvaneShellState::setWindowWidth(double width)
{
    if (m_windowWidth != width) {
        m_windowWidth = width;
        Q_EMIT changed();
    }
}

void TolvaneShellState::setClipsFeedEmpty(bool empty)
{
    if (m_clipsFeedEmpty != empty) {
        m_clipsFeedEmpty = empty;
        Q_EMIT changed();
    }
}

void TolvaneShellState::setPaletteDark(bool dark)
{
    if (m_paletteDark != dark) {
        m_paletteDark = dark;
        Q_EMIT changed();
    }
}

void TolvaneShellState::setFeedScrollAttached(bool attached)
{
    if (m_feedScrollAttached != attached) {
        m_feedScrollAttached = attached;
        Q_EMIT changed();
    }
}

void TolvaneShellState::setChatBadge(int count)
{
    if (m_chatBadge != count) {
        m_chatBadge = count;
        Q_EMIT changed();
    }
}

bool TolvaneShellState::desktopLayout() const
{
    return useTolvaneDesktopLayout(m_windowWidth);
}

bool TolvaneShellState::compactNavigation() const
{
    switch (m_selected) {
    case kFeedSection:
    case kCatalogSection:
        return m_compact.value(m_selected, false);
    case kClipsSection:
        return true;
    default:
        return false;
    }
}

QColor TolvaneShellState::navBarColor() const
{
    if (navImmersiveStyle()) {
        return withAlpha(argb(0xFF070A10), 0.64);
    }
    const TolvanePalette palette = TolvaneTheme::paletteFor(Brightness::Light);
    return withAlpha(palette.glass(), 0.86);
}

QColor TolvaneShellState::navBorderColor() const
{
    if (navImmersiveStyle()) {
        return withAlpha(argb(0xFFFFFFFF), 0.14);
    }
    return TolvaneTheme::paletteFor(Brightness::Light).glassLine();
}

QColor TolvaneShellState::badgeBorderColor() const
{
    return navImmersiveStyle() ? argb(0xFF11131A) : argb(0xFFFFFFFF);
}

FloatingNavGeometry TolvaneShellState::navGeometry() const
{
    return floatingNavGeometry(m_windowWidth, TolvaneAdaptiveMetrics::fromWidth(m_windowWidth, true),
                               compactNavigation(), immersiveClips(), navigationShown());
}

QVariantList TolvaneShellState::sections() const
{
    QVariantList list;
    for (const ShellSection& section : shellSections()) {
        list.append(QVariantMap{
            {QStringLiteral("id"), section.id},
            {QStringLiteral("label"), section.label},
            {QStringLiteral("icon"), section.icon},
            {QStringLiteral("maxWidth"), section.maxWidth},
            {QStringLiteral("bottomPadding"), section.bottomPadding},
            {QStringLiteral("hasBackground"), section.background.has_value()},
            {QStringLiteral("background"), section.background.value_or(QColor())},
        });
    }
    return list;
}

} // namespace vesk
